/*
 * Builds filtered queries and deletes over the operation log table, and turns listed rows into
 * export rows with readable labels. A list request becomes a chain of optional conditions that the
 * shared list helper runs with paging or selections. Deletion goes either by id or by age. The
 * export path needs no database: it takes a row the list has already read and maps its codes and
 * time to text.
 */
#include "app/service/system/oper_log_service.h"

#include <string>
#include <utility>

#include "app/model/system/sys_oper_log.h"
#include "framework/dal/crud.h"
#include "framework/dal/query.h"

namespace service {

ListPage<dto::OperLogListResponse> OperLogService::GetOperLogList(
    bool paging, const dto::OperLogListRequest& request) {
  // Only the pattern's value is built here; it travels as a bound argument and never becomes part
  // of the SQL text.
  auto contains = [](const std::string& text) { return dal::MakeArgs("%" + text + "%"); };
  dal::Query<dto::OperLogListResponse> query(db_);
  query.Table("sys_oper_log");
  if (!request.oper_location.empty())
    query.Where("oper_location LIKE ?", contains(request.oper_location));
  if (!request.title.empty()) query.Where("title LIKE ?", contains(request.title));
  if (!request.oper_name.empty()) query.Where("oper_name LIKE ?", contains(request.oper_name));
  // Business type and status are codes, so they are compared exactly, unlike the text filters
  // above.
  if (!request.business_type.empty())
    query.Where("business_type = ?", dal::MakeArgs(request.business_type));
  if (!request.status.empty()) query.Where("status = ?", dal::MakeArgs(request.status));
  // A range with only one end given is ignored rather than treated as open-ended.
  if (!request.oper_time_begin.empty() && !request.oper_time_end.empty()) {
    query.Where("oper_time BETWEEN ? AND ?",
                dal::MakeArgs(request.oper_time_begin, request.oper_time_end));
  }
  // order_by is one of the fixed column names with a direction (SortClause), never raw input.
  query.Order(request.order_by.empty() ? "oper_time DESC" : request.order_by);
  return RunAdminList<dto::OperLogListResponse>(query, paging, request, request.selections,
                                                "oper_id");
}

common::Status OperLogService::DeleteOperLog(const std::vector<int64_t>& ids) {
  // The start value is a placeholder, since both branches below overwrite it before it is checked.
  common::Result<dal::ExecResult> deleted = dal::ExecResult{};
  if (ids.empty()) {
    deleted = dal::DeleteWhere<model::SysOperLog>(db_, "oper_id > 0", {});
  } else {
    // One argument is added per id and the placeholders are counted from the same list, so the two
    // cannot differ.
    dal::Args args;
    for (int64_t id : ids) args.emplace_back(id);
    deleted = dal::DeleteWhere<model::SysOperLog>(
        db_, "oper_id IN (" + dal::Placeholders(args.size()) + ")", args);
  }
  if (!deleted.ok()) return std::move(deleted).TakeError();
  return common::Ok();
}

common::Status OperLogService::CleanHistoryOperLog(const datetime::Datetime& cutoff) {
  return dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
    // The comparison is strict: with a cut-off of midnight, a row stamped exactly midnight stays
    // and one from a second earlier goes.
    auto deleted = dal::DeleteWhere<model::SysOperLog>(tx, "oper_time < ?", dal::MakeArgs(cutoff));
    if (!deleted.ok()) return std::move(deleted).TakeError();
    return common::Ok();
  });
}

// The code is the index into the table, so the order of the labels is fixed and new ones belong at
// the end. Code 3 gives "删除"; code 8 is past the eight entries and gives an empty label.
std::string_view BusinessTypeLabel(int64_t business_type) {
  static constexpr std::string_view kLabels[] = {"其它", "新增", "修改", "删除",
                                                 "授权", "导入", "强退", "清空数据"};
  // The range check must come before the access, because a negative or too large index would read
  // outside the array.
  if (business_type < 0 || business_type >= static_cast<int64_t>(std::size(kLabels))) return "";
  return kLabels[business_type];
}

std::string_view OperStatusLabel(int64_t status) {
  if (status == 0) return "正常";
  if (status == 1) return "失败";
  return "未知";
}

// Codes become labels and the time becomes text. An unset time is written as an empty cell instead
// of a formatted zero date.
dto::OperLogExportResponse ToExportRow(const dto::OperLogListResponse& row) {
  dto::OperLogExportResponse out;
  out.oper_id = row.oper_id;
  out.title = row.title;
  out.business_type = std::string(BusinessTypeLabel(row.business_type));
  out.oper_name = row.oper_name;
  out.oper_ip = row.oper_ip;
  out.oper_location = row.oper_location;
  out.status = std::string(OperStatusLabel(row.status));
  out.oper_time = row.oper_time.IsZero() ? "" : row.oper_time.FormatDatetime();
  return out;
}

}  // namespace service
