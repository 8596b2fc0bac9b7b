/*
 * Reads and changes the units of partner_management. The column names for filters and updates are
 * taken from the unit's descriptor, so a new text field joins both without a change here. Lookups
 * of a single unit and the keyword search answer with an empty value when the database fails, so
 * their callers cannot tell a failure from a missing unit; the writes return the error. Each write
 * opens its own transaction on the shared executor, and single and batch creation share the same
 * insert step.
 */
#include "app/service/files/partner_management_service.h"

#include <type_traits>

#include "app/model/system/base_set.h"
#include "app/service/common/id_list_sql.h"
#include "common/excel/workbook_reader.h"
#include "common/utils/string_utils.h"
#include "framework/dal/crud.h"
#include "framework/dal/query.h"

namespace service {
namespace {

using Partner = dto::PartnerManagementListResponse;
using PartnerQuery = dal::Query<Partner>;

// If several units hold the same number, the one stored last wins.
constexpr std::string_view kSelectByDwbh =
    "SELECT * FROM partner_management WHERE dwbh = ? ORDER BY id DESC LIMIT 1";
constexpr std::string_view kSelectById =
    "SELECT * FROM partner_management WHERE id = ? ORDER BY id DESC LIMIT 1";
constexpr std::string_view kCountByDwbh = "SELECT COUNT(*) FROM partner_management WHERE dwbh = ?";
constexpr std::string_view kCountByDwbhOtherThan =
    "SELECT COUNT(*) FROM partner_management WHERE dwbh = ? AND id <> ?";
constexpr std::string_view kLockById = "SELECT id FROM partner_management WHERE id = ? FOR UPDATE";
constexpr std::string_view kSearch =
    "SELECT * FROM partner_management WHERE pyjm LIKE ? OR dwmc LIKE ? ORDER BY id ASC";
// Only numbers of the digits 0-9 alone take part, compared by value (0012 counts as 12).
constexpr std::string_view kHighestNumber =
    "SELECT COALESCE(MAX(CAST(dwbh AS UNSIGNED)), 0) FROM partner_management WHERE dwbh REGEXP ?";
// The anchors matter: without them "A12" would match as well, and text with a digit in it would
// enter the numeric maximum.
constexpr std::string_view kDigitsOnly = "^[0-9]+$";
// Stands in when the configured length is below 1.
constexpr int64_t kDefaultNumberWidth = 4;

// One text filter: contained text or the exact value. The value goes into the pattern as sent,
// so "%" and "_" keep their pattern meaning, as the list has always matched.
void addStringCondition(PartnerQuery& query, const std::string& column, const std::string& value,
                        bool contains) {
  if (contains) {
    query.Where(column + " LIKE ?", dal::MakeArgs("%" + value + "%"));
  } else {
    query.Where(column + " = ?", dal::MakeArgs(value));
  }
}

// The category filter: contained text, or the category path with every path below it.
void addFlmcCondition(PartnerQuery& query, const std::string& value, bool contains) {
  if (contains) {
    query.Where("flmc LIKE ?", dal::MakeArgs("%" + value + "%"));
  } else {
    // The slash keeps neighbours apart: "A" finds "A" and "A/B", but not "AB".
    query.Where("flmc = ? OR flmc LIKE ?", dal::MakeArgs(value, value + "/%"));
  }
}

// Order and one condition per non-empty text filter, in the unit's column order; the column
// names come from the unit's descriptor.
PartnerQuery buildQuery(dal::Executor& db, const dto::PartnerManagementListRequest& request) {
  PartnerQuery query(db);
  query.Order("id ASC");
  // Every value other than "1", the empty one included, means exact matching.
  const bool contains = request.seach_modle == "1";
  // Viewed as the plain unit, so that the loop visits the unit's columns and not the request's own
  // seach_modle or selections.
  const model::PartnerManagement& filters = request;
  record::ForEachField(filters, [&](const record::FieldMeta& meta, const auto& value) {
    // Fields that are not text, such as the id, never become a filter.
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, std::string>) {
      if (value.empty()) return;
      if (meta.column == "flmc") {
        addFlmcCondition(query, value, contains);
      } else {
        addStringCondition(query, meta.column, value, contains);
      }
    }
  });
  return query;
}

// A failed query and a missing row both end in the default unit.
Partner FirstOrZero(dal::Executor& db, std::string_view sql, const dal::Args& args) {
  auto row = dal::SelectOne<Partner>(db, sql, args);
  return row.ok() ? std::move(*row) : Partner{};
}

// Every column but the key, bound from the unit's descriptor.
dal::Assignments TextColumns(const dto::SavePartnerManagement& partner) {
  dal::Assignments columns;
  // Empty texts are included, so an update clears each column whose field is blank; the caller has
  // to send the whole unit. The key is not text and therefore drops out.
  record::ForEachField(partner, [&](const record::FieldMeta& meta, const auto& value) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, std::string>)
      columns.emplace_back(meta.column, value);
  });
  return columns;
}

// Opens no transaction of its own, so that a batch can run many inserts in one.
common::Status InsertPartner(dal::Executor& db, const dto::SavePartnerManagement& partner) {
  model::PartnerManagement row = partner;
  row.id = 0;  // the table numbers the unit
  auto inserted = dal::Insert(db, row);
  if (!inserted.ok()) return std::move(inserted).TakeError();
  return common::Ok();
}

}  // namespace

ListPage<Partner> PartnerManagementService::GetPartnerList(
    bool is_paging, const dto::PartnerManagementListRequest& request) {
  PartnerQuery query = buildQuery(db_, request);
  ListPage<Partner> page =
      RunAdminList<Partner>(query, is_paging, request, request.selections, "id");
  // With a selection the total is the number of rows returned, not the count that the list query
  // gave.
  if (!request.selections.empty()) page.total = static_cast<int64_t>(page.rows.size());
  return page;
}

std::vector<Partner> PartnerManagementService::SearchByKeyword(std::string_view keyword) {
  // The same white-space trim as the workbook cells: the keyword is typed text as well.
  const std::string trimmed(excel::TrimCell(keyword));
  // A blank keyword would become the pattern "%%", which matches every text, so it finds nothing
  // instead.
  if (trimmed.empty()) return {};
  const std::string pattern = "%" + trimmed + "%";
  auto rows = dal::Select<Partner>(db_, kSearch, dal::MakeArgs(pattern, pattern));
  return rows.ok() ? std::move(*rows) : std::vector<Partner>{};
}

// Suggests the number after the highest numeric one, when the settings or the caller ask for it.
// Nothing is reserved: two calls with no save between them give the same number.
std::string PartnerManagementService::GetDwbhAutoSet(std::string_view is_add) {
  const model::BaseSet settings = model::GetBaseSetOrEmpty(db_);
  bool asked = false;
  // Unreadable text counts as false, leaving the decision to the settings.
  if (!record::ValueTraits<bool>::FromText(is_add, asked).ok()) asked = false;
  if (!settings.wldwid_is_add && !asked) return "";
  const int64_t width = settings.wldwid_length < 1 ? kDefaultNumberWidth : settings.wldwid_length;
  auto highest = dal::SelectInt(db_, kHighestNumber, dal::MakeArgs(std::string(kDigitsOnly)));
  // No suggestion is better than one counted from an unusable maximum; the caller gets an empty
  // text and no error.
  if (!highest.ok() || *highest < 0) return "";
  // Unsigned, so that the highest storable number still has a successor.
  const uint64_t next = static_cast<uint64_t>(*highest) + 1;
  // With "0012" as the highest number and width 4, the value 12 becomes 13 and then "0013". A
  // table without numeric numbers gives 0 and so "0001".
  return utils::Padl(std::to_string(next), width, "0");
}

bool PartnerManagementService::GetWldwIdIsAdd() {
  return model::GetBaseSetOrEmpty(db_).wldwid_is_add;
}

Partner PartnerManagementService::GetPartnerByDwbh(const std::string& dwbh) {
  return FirstOrZero(db_, kSelectByDwbh, dal::MakeArgs(dwbh));
}

Partner PartnerManagementService::GetPartnerById(int64_t id) {
  return FirstOrZero(db_, kSelectById, dal::MakeArgs(id));
}

// A failed count also gives false; DwbhUsedByOther below passes the error on.
bool PartnerManagementService::GetPartnerByDwbhExists(const std::string& dwbh) {
  auto count = dal::SelectInt(db_, kCountByDwbh, dal::MakeArgs(dwbh));
  return count.ok() && *count > 0;
}

common::Result<bool> PartnerManagementService::DwbhUsedByOther(const std::string& dwbh,
                                                               int64_t id) {
  // The unit's own row is left out, so saving it with an unchanged number is no conflict.
  auto count = dal::SelectInt(db_, kCountByDwbhOtherThan, dal::MakeArgs(dwbh, id));
  if (!count.ok()) return std::move(count).TakeError();
  return *count > 0;
}

common::Status PartnerManagementService::CreatePartner(const dto::SavePartnerManagement& partner) {
  return dal::WithTransaction(db_,
                              [&](dal::Transaction& tx) { return InsertPartner(tx, partner); });
}

common::Status PartnerManagementService::UpdatePartner(const dto::SavePartnerManagement& partner) {
  return dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
    // An UPDATE reports changed rows, not matched ones: the lock read tells whether the unit
    // exists, and holds it until the change commits.
    auto locked = tx.Query(kLockById, dal::MakeArgs(partner.id));
    if (!locked.ok()) return std::move(locked).TakeError();
    // Without this test an unknown id would look like a successful update that changed nothing.
    if (locked->rows.empty()) return common::MakeError(std::string(kPartnerMissing));
    auto updated = dal::UpdateColumns<model::PartnerManagement>(tx, TextColumns(partner), "id = ?",
                                                                dal::MakeArgs(partner.id));
    if (!updated.ok()) return std::move(updated).TakeError();
    return common::Ok();
  });
}

common::Status PartnerManagementService::DeletePartner(const std::vector<int64_t>& ids) {
  const std::vector<int64_t> distinct = DistinctIds(ids);
  // All chunks share one transaction, so an error in a later chunk also brings back the units
  // removed by earlier ones. Ids without a unit are no error.
  return dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
    for (auto chunk : IdChunks(distinct)) {
      // Fresh for each chunk, since the arguments must match that chunk's placeholders in number.
      dal::Args args;
      AppendIds(chunk, args);
      auto removed = dal::DeleteWhere<model::PartnerManagement>(
          tx, "id IN (" + InPlaceholders(chunk.size()) + ")", args);
      if (!removed.ok()) return std::move(removed).TakeError();
    }
    return common::Ok();
  });
}

// Stores all units or none: the first failing insert ends the loop and rolls back those before it.
// The count is given only after the commit, and an empty list gives 0. The error keeps its kind,
// by which the workbook import recognises a duplicate key and checks its rows again.
common::Result<int64_t> PartnerManagementService::BatchCreatePartner(
    std::vector<dto::SavePartnerManagement>& partners) {
  int64_t inserted = 0;
  common::Status stored = dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
    for (const auto& partner : partners) {
      RETURN_IF_ERROR(InsertPartner(tx, partner));
      ++inserted;
    }
    return common::Ok();
  });
  if (!stored.ok()) return std::move(stored).TakeError();
  return inserted;
}

}  // namespace service
