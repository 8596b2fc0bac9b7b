/*
 * Builds and runs the SQL for contracts and their attachments: filtered lists, single reads,
 * saves, a one-field change over many contracts, and deletion. Constant tables drive it, pairing
 * request fields with columns and batch fields with their rules. The linked record tables refer to
 * a contract by its number, not its id, so a new number or a deletion must be carried into them
 * here. The methods open no transaction themselves; their row locks and multi-statement changes
 * hold together only when db_ already runs in one. Long id lists are split into slices.
 */
#include "app/service/files/contract_service.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/files/contract_amendment.h"
#include "app/model/files/contract_breach.h"
#include "app/model/files/contract_claim.h"
#include "app/model/files/contract_execution.h"
#include "app/model/files/payment_history.h"
#include "app/model/system/base_set.h"
#include "app/service/common/id_list_sql.h"
#include "app/service/files/record_number.h"
#include "framework/dal/crud.h"

namespace service {
namespace {

using Request = dto::ContractListRequest;

// Pairs a request member with its column. The column is spliced into the SQL text, so it must stay
// a constant from the table; the value is bound as an argument.
struct TextFilter {
  std::string Request::*value;
  std::string_view column;
};

// The text filters in the order their conditions are added.
constexpr TextFilter kTextFilters[] = {
    {&Request::htbh, "htbh"},         {&Request::htmc, "htmc"},
    {&Request::htfl, "htfl"},         {&Request::htzt, "htzt"},
    {&Request::htbd, "htbd"},         {&Request::swhtwz, "swhtwz"},
    {&Request::ssxm, "ssxm"},         {&Request::htxs, "htxs"},
    {&Request::htzxfs, "htzxfs"},     {&Request::htjf, "htjf"},
    {&Request::htjf_fzr, "htjf_fzr"}, {&Request::htyf, "htyf"},
    {&Request::htyf_fzr, "htyf_fzr"}, {&Request::htzynr, "htzynr"},
    {&Request::htycqk, "htycqk"},     {&Request::sfklx, "sfklx"},
    {&Request::jsfs, "jsfs"},         {&Request::money_type, "money_type"},
    {&Request::zrbm, "zrbm"},         {&Request::ywy, "ywy"},
    {&Request::zrr, "zrr"},           {&Request::lrr, "lrr"},
    {&Request::xgr, "xgr"},           {&Request::remarks, "remarks"},
    {&Request::zdy1, "zdy1"},         {&Request::zdy2, "zdy2"},
    {&Request::zdy3, "zdy3"},         {&Request::zdy4, "zdy4"},
    {&Request::zdy5, "zdy5"},         {&Request::zdy6, "zdy6"},
};

struct RangeFilter {
  std::string Request::*begin;
  std::string Request::*end;
  std::string_view column;
};

// Bounds are inclusive and travel as sent: the database compares them with the column.
constexpr RangeFilter kRangeFilters[] = {
    {&Request::htje_begin, &Request::htje_end, "htje"},
    {&Request::htqdrq_begin, &Request::htqdrq_end, "htqdrq"},
    {&Request::start_date_begin, &Request::start_date_end, "start_date"},
    {&Request::end_date_begin, &Request::end_date_end, "end_date"},
    {&Request::htlrrq_begin, &Request::htlrrq_end, "htlrrq"},
    {&Request::htxgrq_begin, &Request::htxgrq_end, "htxgrq"},
};

// Makes LIKE match anywhere in the text: "HT-1" becomes "%HT-1%" and also finds "AHT-12".
std::string Contains(const std::string& value) { return "%" + value + "%"; }

// The first row, or the zero record when there is none.
common::Result<model::Contract> FirstOrZero(const dal::Query<model::Contract>& query) {
  // Only a missing row becomes a default contract; other errors pass on. A caller must therefore
  // look at the record itself to learn whether one was found.
  auto found = query.First();
  if (found.ok()) return std::move(*found);
  if (found.kind() == common::ErrorKind::kNotFound) return model::Contract{};
  return std::move(found).TakeError();
}

// Expands to one table name per type, in the order given. A kind added to the list below is
// covered by both the renaming in UpdateContract and the removal in DeleteContracts.
template <class... Kinds>
constexpr std::array<std::string_view, sizeof...(Kinds)> TablesOf() {
  return {Kinds::TableName()...};
}

// The tables of the five record kinds that follow a contract by its number, in the order they
// are changed.
constexpr auto kLinkedTables =
    TablesOf<model::PaymentHistory, model::ContractExecution, model::ContractAmendment,
             model::ContractBreach, model::ContractClaim>();

struct NumberRow {
  std::string htbh;
};
BOOST_DESCRIBE_STRUCT(NumberRow, (), (htbh))

struct PathRow {
  std::string file_path;
};
BOOST_DESCRIBE_STRUCT(PathRow, (), (file_path))

enum class ValueRule { kAny, kNotEmpty, kDirection, kDate, kArchived };

// field is the name a request uses, column the one written to the database. The title starts with
// a space because it is meant to follow other text.
struct BatchField {
  std::string_view field;
  std::string_view column;
  ValueRule rule;
  std::string_view title;
  std::string_view refusal = {};  // kNotEmpty: the text for an empty value
};

// Some columns are listed under two spellings, such as moneyType and money_type, so that a request
// may use either. The contract number is absent: changing it would also require moving the linked
// records, which BatchUpdateContract does not do.
constexpr BatchField kBatchFields[] = {
    {"htfl", "htfl", ValueRule::kAny, " 的合同分类为："},
    {"ssxm", "ssxm", ValueRule::kAny, " 的所属项目为："},
    {"htxs", "htxs", ValueRule::kAny, " 的合同形式为："},
    {"sfklx", "sfklx", ValueRule::kDirection, " 的收付类型为："},
    {"jsfs", "jsfs", ValueRule::kAny, " 的结算方式为："},
    {"moneyType", "money_type", ValueRule::kAny, " 的货币类型为："},
    {"money_type", "money_type", ValueRule::kAny, " 的货币类型为："},
    {"zrbm", "zrbm", ValueRule::kAny, " 的责任部门为："},
    {"zrr", "zrr", ValueRule::kAny, " 的责任人为："},
    {"htqdrq", "htqdrq", ValueRule::kDate, " 的签订日期为："},
    {"htjf", "htjf", ValueRule::kNotEmpty, " 的合同甲方为：", "合同甲方不能为空值"},
    {"htjfFzr", "htjf_fzr", ValueRule::kAny, " 的甲方负责人为："},
    {"htjf_fzr", "htjf_fzr", ValueRule::kAny, " 的甲方负责人为："},
    {"htyf", "htyf", ValueRule::kNotEmpty, " 的合同乙方为：", "合同乙方不能为空值"},
    {"htyfFzr", "htyf_fzr", ValueRule::kAny, " 的乙方负责人为："},
    {"htyf_fzr", "htyf_fzr", ValueRule::kAny, " 的乙方负责人为："},
    {"htzt", "htzt", ValueRule::kNotEmpty, " 的合同状态为：", "合同状态不能为空值"},
    {"ywy", "ywy", ValueRule::kAny, " 的业务员为："},
    {"htsfgd", "htsfgd", ValueRule::kArchived, " 的合同是否归档为："},
};

// Exactly yyyy-mm-dd naming a real day.
bool IsPlainDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int64_t year = 0, month = 0, day = 0;
  if (!record::ParseInteger(std::string_view(text).substr(0, 4), year).ok() ||
      !record::ParseInteger(std::string_view(text).substr(5, 2), month).ok() ||
      !record::ParseInteger(std::string_view(text).substr(8, 2), day).ok())
    return false;
  // Digits are tested apart from the parsing, so a sign or space inside a part, as in
  // "2024-+1-05", is refused whatever ParseInteger accepts.
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  if (month < 1 || month > 12 || day < 1) return false;
  // The length of the month is tested by the round trip. "2023-02-30" passes the checks above with
  // month 2 and day 30, but is accepted only if the date built from it prints as the same text.
  return datetime::Date::FromLocal(year, static_cast<int>(month), static_cast<int>(day))
             .FormatDate() == text;
}

// Runs sql_front + "(?, ...)" for each slice of the values.
template <class V>
common::Status ExecInSlices(dal::Executor& db, const std::string& sql_front,
                            const std::vector<V>& values) {
  // If the limit were 1000, 2500 values would run as 1000, 1000 and 500. No values means no
  // statement, so an empty "IN ()" is not sent. When a slice fails, the earlier ones have already
  // run, and undoing them is left to the surrounding transaction.
  for (size_t start = 0; start < values.size(); start += kMaxIdsPerStatement) {
    size_t count = std::min(kMaxIdsPerStatement, values.size() - start);
    dal::Args args;
    args.reserve(count);
    for (size_t i = start; i < start + count; ++i) args.emplace_back(values[i]);
    RETURN_IF_ERROR(db.Exec(sql_front + "(" + InPlaceholders(count) + ")", args));
  }
  return common::Ok();
}

template <class Row>
common::Result<std::vector<Row>> SelectInSlices(dal::Executor& db, const std::string& sql_front,
                                                const std::vector<int64_t>& ids,
                                                std::string_view sql_back = {}) {
  // sql_back is repeated for each slice, so an ORDER BY there sorts within a slice, and the slices
  // follow one another in the order of ids. The first failing slice ends the read and drops the
  // rows gathered so far.
  std::vector<Row> out;
  for (std::span<const int64_t> slice : IdChunks(ids)) {
    dal::Args args;
    AppendIds(slice, args);
    auto rows = dal::Select<Row>(
        db, sql_front + "(" + InPlaceholders(slice.size()) + ")" + std::string(sql_back), args);
    if (!rows.ok()) return std::move(rows).TakeError();
    out.insert(out.end(), std::make_move_iterator(rows->begin()),
               std::make_move_iterator(rows->end()));
  }
  return out;
}

// Empty and "all" both mean that no particular contracts were picked.
bool IsIdList(std::string_view selections) { return !selections.empty() && selections != "all"; }

void ApplyFilters(const Request& request, dal::Query<model::Contract>& query) {
  // Mode "2" asks for equality; any other value, also an empty one, searches for the text inside
  // the column. The mode affects only the text filters.
  const bool exact = request.seach_modle == "2";
  for (const TextFilter& filter : kTextFilters) {
    const std::string& value = request.*filter.value;
    if (value.empty()) continue;
    if (exact) {
      query.Where(std::string(filter.column) + " = ?", dal::MakeArgs(value));
    } else {
      query.Where(std::string(filter.column) + " LIKE ?", dal::MakeArgs(Contains(value)));
    }
  }
  // A value other than these two adds no condition, so archived and open contracts are both
  // listed.
  if (request.htsfgd == "是") query.Where("htsfgd = ?", dal::MakeArgs(true));
  if (request.htsfgd == "否") query.Where("htsfgd = ?", dal::MakeArgs(false));
  for (const RangeFilter& range : kRangeFilters) {
    const std::string& begin = request.*range.begin;
    const std::string& end = request.*range.end;
    // Each bound stands alone: with only a begin, the range is open upwards.
    if (!begin.empty()) query.Where(std::string(range.column) + " >= ?", dal::MakeArgs(begin));
    if (!end.empty()) query.Where(std::string(range.column) + " <= ?", dal::MakeArgs(end));
  }
}

}  // namespace

common::Result<ContractFieldChange> ResolveContractFieldChange(const std::string& field,
                                                               const std::string& value) {
  // This lookup is also the gate for column names: the column written to SQL comes from the table,
  // not from the request. The field names are unique, so going on after a match changes nothing.
  const BatchField* spec = nullptr;
  for (const BatchField& candidate : kBatchFields)
    if (candidate.field == field) spec = &candidate;
  if (spec == nullptr) return common::MakeError("不支持的字段: " + field);
  // Starts with the value as sent in both places; the date and archive rules below replace what
  // differs.
  ContractFieldChange change{std::string(spec->column), value, std::string(spec->title) + value};
  switch (spec->rule) {
    case ValueRule::kAny:
      break;
    case ValueRule::kNotEmpty:
      if (value.empty()) return common::MakeError(std::string(spec->refusal));
      break;
    case ValueRule::kDirection:
      if (value.empty()) return common::MakeError("收付类型不能为空值");
      if (value != "收款" && value != "付款")
        return common::MakeError("收付类型只能为“收款”或“付款”");
      break;
    case ValueRule::kDate:
      if (value.empty()) {
        // Clears the date with NULL instead of sending an empty text to a date column. The title
        // then ends after its colon.
        change.value = dal::SqlValue(record::SqlNull{});
      } else if (!IsPlainDate(value)) {
        return common::MakeError("签订日期格式错误，必须为 yyyy-mm-dd");
      }
      break;
    case ValueRule::kArchived: {
      // Empty counts as "否". A sent "true" is stored in the SQL form of a boolean, while the title
      // shows "是".
      bool archived = false;
      if (value == "是" || value == "true") {
        archived = true;
      } else if (value != "否" && value != "false" && !value.empty()) {
        return common::MakeError("合同是否归档只能为“是”或“否”");
      }
      change.value = record::ValueTraits<bool>::ToSql(archived);
      change.title = std::string(spec->title) + (archived ? "是" : "否");
      break;
    }
  }
  return change;
}

// Two contracts give "[HT-1_A], [HT-2_B]"; no contracts give an empty text.
std::string ContractTitleList(const std::vector<model::Contract>& contracts) {
  std::string out;
  for (const model::Contract& contract : contracts) {
    if (!out.empty()) out += ", ";
    out += "[" + contract.htbh + "_" + contract.htmc + "]";
  }
  return out;
}

dal::Query<model::Contract> ContractService::BuildContractQuery(const Request& request) const {
  dal::Query<model::Contract> query(db_);
  // A keyword replaces the other filters instead of narrowing them. Picked ids are applied in
  // either case.
  if (!request.keyword.empty()) {
    query.Where("htbh LIKE ? OR htmc LIKE ?",
                dal::MakeArgs(Contains(request.keyword), Contains(request.keyword)));
  } else {
    ApplyFilters(request, query);
  }
  if (IsIdList(request.selections)) {
    std::vector<int64_t> ids = ParseIds(request.selections);
    if (!ids.empty()) {
      dal::Args values;
      values.reserve(ids.size());
      for (int64_t id : ids) values.emplace_back(id);
      query.WhereIn("id", std::move(values));
    }
  }
  return query;
}

common::Result<ListPage<model::Contract>> ContractService::GetContractList(
    bool paging, const Request& request) const {
  dal::Query<model::Contract> query = BuildContractQuery(request);
  query.Order("id ASC");
  ListPage<model::Contract> page;
  // Three cases: picked ids are neither counted nor paged; "all" skips the count but is still
  // paged when asked; an empty selection is counted first. In the first two, the total is the
  // number of rows read.
  const bool counted_as_read = IsIdList(request.selections) || request.selections == "all";
  if (!IsIdList(request.selections)) {
    if (!counted_as_read) {
      // Must run before the offset and limit are set, so that it counts every match: 45 matches
      // with a page size of 20 give a total of 45 and at most 20 rows.
      auto total = query.Count();
      if (!total.ok()) return std::move(total).TakeError();
      page.total = *total;
    }
    if (paging) {
      // A page of no rows reads nothing; a negative size pages nothing.
      if (request.page_size == 0) return page;
      query.Offset(request.Offset());
      if (request.page_size > 0) query.Limit(request.page_size);
    }
  }
  auto rows = query.Find();
  if (!rows.ok()) return std::move(rows).TakeError();
  page.rows = std::move(*rows);
  if (counted_as_read) page.total = static_cast<int64_t>(page.rows.size());
  return page;
}

std::string ContractService::GetHtbhAutoSet(std::string_view isadd) const {
  bool asked = false;
  // Text that is no boolean counts as not asked. The base setting is read only then, since an
  // explicit request gets a number regardless of it. An empty answer means no suggestion.
  if (!record::ValueTraits<bool>::FromText(isadd, asked).ok()) asked = false;
  if (!asked && !model::GetBaseSetOrEmpty(db_).htid_add) return "";
  return SuggestDailyNumber(db_, model::Contract::TableName(), "htbh", "HT-");
}

common::Result<model::Contract> ContractService::GetContractById(int64_t id) const {
  return FirstOrZero(dal::Query<model::Contract>(db_).Where("id = ?", dal::MakeArgs(id)));
}

common::Result<model::Contract> ContractService::GetContractByHtbh(const std::string& htbh) const {
  return FirstOrZero(dal::Query<model::Contract>(db_).Where("htbh = ?", dal::MakeArgs(htbh)));
}

common::Result<std::vector<model::Contract>> ContractService::GetContractsByIds(
    const std::vector<int64_t>& ids) const {
  return SelectInSlices<model::Contract>(db_, "SELECT * FROM contract WHERE id IN ", ids,
                                         " ORDER BY id");
}

// Leaves out the contract being saved, so keeping its own number is no clash.
common::Result<int64_t> ContractService::CountOtherContractsWithHtbh(const std::string& htbh,
                                                                     int64_t id) const {
  return dal::Query<model::Contract>(db_)
      .Where("htbh = ? AND id != ?", dal::MakeArgs(htbh, id))
      .Count();
}

common::Result<int64_t> ContractService::CreateContract(const dto::SaveContract& save) const {
  // Copies only the contract part of the request. The id is cleared so that one sent by the client
  // is not used; the returned id is the one the row holds after the insert.
  model::Contract row = save;
  row.id = 0;
  RETURN_IF_ERROR(dal::Insert(db_, row));
  return row.id;
}

common::Status ContractService::UpdateContract(const dto::SaveContract& save) const {
  // Reads the old number before the update overwrites it, as it is the only key to the linked
  // records. The lock keeps another writer from changing it in between.
  auto stored = dal::Select<NumberRow>(db_, "SELECT htbh FROM contract WHERE id = ? FOR UPDATE",
                                       dal::MakeArgs(save.id));
  if (!stored.ok()) return std::move(stored).TakeError();
  if (stored->empty()) return common::MakeError(std::string(kContractMissing));
  const model::Contract& row = save;
  RETURN_IF_ERROR(dal::UpdateRecord(db_, row, save.id));
  const std::string& old_htbh = stored->front().htbh;
  if (old_htbh == save.htbh) return common::Ok();
  // Going from HT-1 to HT-2 rewrites HT-1 in every linked table; without this the records would
  // stay under a number the contract no longer has.
  for (std::string_view table : kLinkedTables) {
    RETURN_IF_ERROR(db_.Exec("UPDATE " + std::string(table) + " SET htbh = ? WHERE htbh = ?",
                             dal::MakeArgs(save.htbh, old_htbh)));
  }
  return common::Ok();
}

common::Status ContractService::BatchUpdateContract(const dto::BatchUpdateContractRequest& request,
                                                    const std::string& user_name) const {
  std::vector<int64_t> ids;
  // Of the sent contracts only the ids are used. Those of 0 or below are dropped and repeats
  // merged before the empty test.
  for (const model::Contract& item : request.data)
    if (item.id > 0) ids.push_back(item.id);
  ids = DistinctIds(ids);
  if (ids.empty()) return common::MakeError("未找到要更新的合同记录");
  // Resolved once, before the first write, so an unknown field or refused value changes no
  // contract. Each changed row also gets the user's name and today's date.
  auto change = ResolveContractFieldChange(request.field, request.value);
  if (!change.ok()) return std::move(change).TakeError();
  const dal::Assignments columns = {
      {change->column, change->value},
      {"xgr", user_name},
      {"htxgrq", datetime::Date::Now().FormatDate()},
  };
  for (std::span<const int64_t> slice : IdChunks(ids)) {
    dal::Args args;
    AppendIds(slice, args);
    RETURN_IF_ERROR(dal::UpdateColumns<model::Contract>(
        db_, columns, "id IN (" + InPlaceholders(slice.size()) + ")", args));
  }
  return common::Ok();
}

common::Result<std::vector<std::string>> ContractService::DeleteContracts(
    const std::vector<int64_t>& ids) const {
  // The numbers must be read while the contracts still exist, and their rows stay locked so that
  // no number changes before the linked records are removed. Ids without a contract are passed
  // over without an error.
  auto numbers =
      SelectInSlices<NumberRow>(db_, "SELECT htbh FROM contract WHERE id IN ", ids, " FOR UPDATE");
  if (!numbers.ok()) return std::move(numbers).TakeError();
  std::vector<std::string> htbhs;
  for (const NumberRow& row : *numbers) htbhs.push_back(row.htbh);
  if (!htbhs.empty()) {
    for (std::string_view table : kLinkedTables) {
      RETURN_IF_ERROR(
          ExecInSlices(db_, "DELETE FROM " + std::string(table) + " WHERE htbh IN ", htbhs));
    }
  }
  // The paths are collected before their rows go, because afterwards nothing would name the files.
  // This method deletes no file; it returns the paths, one for each attachment row that has one.
  auto attachments = SelectInSlices<PathRow>(
      db_, "SELECT file_path FROM contract_attachments WHERE contract_id IN ", ids);
  if (!attachments.ok()) return std::move(attachments).TakeError();
  std::vector<std::string> paths;
  for (const PathRow& row : *attachments)
    if (!row.file_path.empty()) paths.push_back(row.file_path);
  RETURN_IF_ERROR(ExecInSlices(db_, "DELETE FROM contract_attachments WHERE contract_id IN ", ids));
  RETURN_IF_ERROR(ExecInSlices(db_, "DELETE FROM contract WHERE id IN ", ids));
  return paths;
}

common::Status ContractService::CreateContractAttachment(int64_t contract_id,
                                                         const std::string& file_path) const {
  model::ContractAttachment row;
  row.contract_id = contract_id;
  row.file_path = file_path;
  auto inserted = dal::Insert(db_, row);
  if (!inserted.ok()) return std::move(inserted).TakeError();
  return common::Ok();
}

common::Result<std::vector<model::ContractAttachment>>
ContractService::GetContractAttachmentsByContractId(int64_t contract_id) const {
  return dal::Query<model::ContractAttachment>(db_)
      .Where("contract_id = ?", dal::MakeArgs(contract_id))
      .Find();
}

// Hands on the result of FindByKey as it is, without the conversion of a missing row that
// GetContractById makes.
common::Result<model::ContractAttachment> ContractService::GetContractAttachmentById(
    int64_t id) const {
  return dal::FindByKey<model::ContractAttachment>(db_, id);
}

// Removes the row only, so a caller that also wants the file gone must read its path first.
common::Status ContractService::DeleteContractAttachmentById(int64_t id) const {
  auto deleted = dal::DeleteByKey<model::ContractAttachment>(db_, id);
  if (!deleted.ok()) return std::move(deleted).TakeError();
  return common::Ok();
}

// Counts over all contracts: a path used by two of them gives 2, which shows that the file is
// still needed after one row is deleted.
common::Result<int64_t> ContractService::CountContractAttachmentsByPath(
    const std::string& file_path) const {
  // The column compares without case; the binary test keeps the count to this exact name.
  return dal::Query<model::ContractAttachment>(db_)
      .Where("file_path = ? AND CAST(file_path AS BINARY) = CAST(? AS BINARY)",
             dal::MakeArgs(file_path, file_path))
      .Count();
}

}  // namespace service
