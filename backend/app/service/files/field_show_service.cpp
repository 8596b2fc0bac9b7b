/*
 * Reads and edits the rows of fieldshow that describe how list columns are displayed: title,
 * visibility, width, alignment and place. Retitling one column carries the title to the other rows
 * with the same field name, while restoring touches a single row. A move arrives as JSON and
 * becomes two opposite shifts of index_id. Retitling and moving each take two statements, which
 * stand or fall together only when db_ is an open transaction.
 */
#include "app/service/files/field_show_service.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "app/model/files/fieldshow_set.h"
#include "framework/dal/crud.h"
#include "framework/dal/query.h"

namespace service {
namespace {

constexpr std::string_view kColumns =
    "id, t_name, field_name, f_name, is_show, f_width, index_id, align";

// Shifts relative to the stored value, so the index in the request plays no part. Both t_name and
// id have to match for a row to change.
constexpr std::string_view kShiftIndex =
    "UPDATE fieldshow SET index_id = index_id + ? WHERE t_name = ? AND id = ?";

// The row id of a move's row object: a JSON number that is a whole value of 64 bits. A
// fractional or out-of-range number names no row and is refused like a missing id.
std::optional<int64_t> ColumnId(const nlohmann::json& id) {
  // Tested first because is_number_integer is also true for unsigned numbers, and a value above
  // the int64 maximum has to be refused before it is converted.
  if (id.is_number_unsigned()) {
    const uint64_t value = id.get<uint64_t>();
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(value);
  }
  if (id.is_number_integer()) return id.get<int64_t>();
  if (id.is_number_float()) {
    const double value = id.get<double>();
    // 2^63 is exactly representable; every double below it converts without overflow.
    constexpr double kLimit = 9223372036854775808.0;
    // The bounds are uneven on purpose: -2^63 fits into int64_t, 2^63 does not. So 7.0 gives 7,
    // while 7.5 is refused.
    if (!std::isfinite(value) || value != std::trunc(value) || value >= kLimit || value < -kLimit)
      return std::nullopt;
    return static_cast<int64_t>(value);
  }
  return std::nullopt;
}

}  // namespace

common::Result<std::vector<dto::FieldShowStruct>> FieldShowService::GetFieldShowList(
    std::string_view t_name) {
  dal::Query<model::FieldshowSet> query(db_);
  query.Select(kColumns).Order("index_id");
  // An empty t_name leaves the filter off and lists the rows of every table, ordered together by
  // index_id.
  if (!t_name.empty()) query.Where("t_name = ?", dal::MakeArgs(std::string(t_name)));
  return query.FindAs<dto::FieldShowStruct>();
}

common::Result<dto::FieldShowStruct> FieldShowService::GetCustomFiledById(int64_t id) {
  dal::Query<model::FieldshowSet> query(db_);
  query.Select(kColumns).Where("id = ?", dal::MakeArgs(id)).Order("id DESC");
  auto rows = query.Limit(1).FindAs<dto::FieldShowStruct>();
  if (!rows.ok()) return std::move(rows).TakeError();
  // A missing id gives a default row and no error, so callers have to tell the two apart
  // themselves.
  if (rows->empty()) return dto::FieldShowStruct{};
  return std::move(rows->front());
}

common::Status FieldShowService::UpdateCustomFiled(const dto::FieldShowStruct& row) {
  model::FieldshowSet changed = row;
  // The new title travels in new_name. When that is empty, f_name stays out of the column list, so
  // the stored title is kept instead of being blanked.
  changed.f_name = row.new_name;
  std::vector<std::string> names = {"is_show", "align", "f_width", "index_id"};
  if (!row.new_name.empty()) names.push_back("f_name");
  auto columns = dal::PickColumns(changed, names);
  if (!columns.ok()) return std::move(columns).TakeError();
  RETURN_IF_ERROR(
      dal::UpdateColumns<model::FieldshowSet>(db_, *columns, "id = ?", dal::MakeArgs(row.id)));
  if (row.new_name.empty() || row.field_name.empty()) return common::Ok();
  // There is no t_name condition, so the title spreads across tables: retitling htmc in one list
  // retitles every other row whose field_name is htmc.
  RETURN_IF_ERROR(dal::UpdateColumns<model::FieldshowSet>(db_, {{"f_name", row.new_name}},
                                                          "id != ? AND field_name = ?",
                                                          dal::MakeArgs(row.id, row.field_name)));
  return common::Ok();
}

common::Status FieldShowService::RestoreCustomFieldById(int64_t id) {
  if (id <= 0) return common::Ok();
  auto row = dal::Query<model::FieldshowSet>(db_).Where("id = ?", dal::MakeArgs(id)).First();
  if (!row.ok()) return std::move(row).TakeError();
  // The field name itself serves as the default title. Rows that an earlier retitling changed
  // alongside this one keep their titles.
  RETURN_IF_ERROR(dal::UpdateColumns<model::FieldshowSet>(db_, {{"f_name", row->field_name}},
                                                          "id = ?", dal::MakeArgs(id)));
  return common::Ok();
}

// Swaps two neighbours whose index_id values differ by one: moving up from 4 past 3 gives 3 and 4.
// The caller names the neighbour, and its place is not checked here. A body that is not an object
// finds no upType and gets that error.
common::Status FieldShowService::UpdateFieldIndex(const nlohmann::json& body) {
  auto up_type = body.find("upType");
  if (up_type == body.end() || !up_type->is_string()) return common::MakeError("缺少 upType 参数");
  const std::string type = up_type->get<std::string>();
  auto current = body.find("currentColumn");
  const bool has_current = current != body.end() && current->is_object();
  if (type == "up") {
    auto previous = body.find("previousColumn");
    if (!has_current || previous == body.end() || !previous->is_object())
      return common::MakeError("参数格式错误：缺少 currentColumn 或 previousColumn");
    RETURN_IF_ERROR(ShiftFieldIndex(-1, *current));
    return ShiftFieldIndex(+1, *previous);
  }
  if (type == "down") {
    auto next = body.find("nextColumn");
    if (!has_current || next == body.end() || !next->is_object())
      return common::MakeError("参数格式错误：缺少 currentColumn 或 nextColumn");
    RETURN_IF_ERROR(ShiftFieldIndex(+1, *current));
    return ShiftFieldIndex(-1, *next);
  }
  return common::MakeError("无效的 upType 值: " + type);
}

common::Status FieldShowService::ShiftFieldIndex(int change, const nlohmann::json& column) {
  auto id = column.find("id");
  auto t_name = column.find("tName");
  std::optional<int64_t> row_id;
  // A missing id and one that ColumnId refuses both leave row_id empty, so they share one error
  // below.
  if (id != column.end()) row_id = ColumnId(*id);
  if (!row_id || t_name == column.end() || !t_name->is_string())
    return common::MakeError("列数据格式错误：缺少 id 或 tName");
  RETURN_IF_ERROR(
      db_.Exec(kShiftIndex, dal::MakeArgs(change, t_name->get<std::string>(), *row_id)));
  return common::Ok();
}

}  // namespace service
