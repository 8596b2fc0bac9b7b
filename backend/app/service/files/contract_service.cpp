#include "app/service/files/contract_service.h"

#include <string>
#include <string_view>
#include <vector>

#include "app/model/system/base_set.h"
#include "app/service/files/record_number.h"
#include "framework/dal/crud.h"

namespace service {
namespace {

using Request = dto::ContractListRequest;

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

std::string Contains(const std::string& value) { return "%" + value + "%"; }

// The first row, or the zero record when there is none.
common::Result<model::Contract> FirstOrZero(const dal::Query<model::Contract>& query) {
  auto found = query.First();
  if (found.ok()) return std::move(*found);
  if (found.error() == dal::kRecordNotFound) return model::Contract{};
  return std::move(found).TakeError();
}

// The five record kinds that follow a contract by its number, in the order they are changed.
constexpr std::string_view kLinkedTables[] = {"payment_history", "contract_execution",
                                              "contract_amendment", "contract_breach",
                                              "contract_claim"};

struct NumberRow {
  std::string htbh;
};
BOOST_DESCRIBE_STRUCT(NumberRow, (), (htbh))

bool IsIdList(std::string_view selections) { return !selections.empty() && selections != "all"; }

void ApplyFilters(const Request& request, dal::Query<model::Contract>& query) {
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
  if (request.htsfgd == "是") query.Where("htsfgd = ?", dal::MakeArgs(true));
  if (request.htsfgd == "否") query.Where("htsfgd = ?", dal::MakeArgs(false));
  for (const RangeFilter& range : kRangeFilters) {
    const std::string& begin = request.*range.begin;
    const std::string& end = request.*range.end;
    if (!begin.empty()) query.Where(std::string(range.column) + " >= ?", dal::MakeArgs(begin));
    if (!end.empty()) query.Where(std::string(range.column) + " <= ?", dal::MakeArgs(end));
  }
}

}  // namespace

bool IsDuplicateKeyError(std::string_view error) { return error.starts_with("Error 1062 "); }

dal::Query<model::Contract> ContractService::BuildContractQuery(const Request& request) const {
  dal::Query<model::Contract> query(db_);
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
  const bool counted_as_read = IsIdList(request.selections) || request.selections == "all";
  if (!IsIdList(request.selections)) {
    if (!counted_as_read) {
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

common::Result<int64_t> ContractService::CountOtherContractsWithHtbh(const std::string& htbh,
                                                                     int64_t id) const {
  return dal::Query<model::Contract>(db_)
      .Where("htbh = ? AND id != ?", dal::MakeArgs(htbh, id))
      .Count();
}

common::Result<int64_t> ContractService::CreateContract(const dto::SaveContract& save) const {
  model::Contract row = save;
  row.id = 0;
  RETURN_IF_ERROR(dal::Insert(db_, row));
  return row.id;
}

common::Status ContractService::UpdateContract(const dto::SaveContract& save) const {
  auto stored = dal::Select<NumberRow>(db_, "SELECT htbh FROM contract WHERE id = ? FOR UPDATE",
                                       dal::MakeArgs(save.id));
  if (!stored.ok()) return std::move(stored).TakeError();
  if (stored->empty()) return common::MakeError(std::string(kContractMissing));
  const model::Contract& row = save;
  RETURN_IF_ERROR(dal::UpdateRecord(db_, row, save.id));
  const std::string& old_htbh = stored->front().htbh;
  if (old_htbh == save.htbh) return common::Ok();
  for (std::string_view table : kLinkedTables) {
    RETURN_IF_ERROR(db_.Exec("UPDATE " + std::string(table) + " SET htbh = ? WHERE htbh = ?",
                             dal::MakeArgs(save.htbh, old_htbh)));
  }
  return common::Ok();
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

common::Result<model::ContractAttachment> ContractService::GetContractAttachmentById(
    int64_t id) const {
  return dal::FindByKey<model::ContractAttachment>(db_, id);
}

common::Status ContractService::DeleteContractAttachmentById(int64_t id) const {
  auto deleted = dal::DeleteByKey<model::ContractAttachment>(db_, id);
  if (!deleted.ok()) return std::move(deleted).TakeError();
  return common::Ok();
}

common::Result<int64_t> ContractService::CountContractAttachmentsByPath(
    const std::string& file_path) const {
  // The column compares without case; the binary test keeps the count to this exact name.
  return dal::Query<model::ContractAttachment>(db_)
      .Where("file_path = ? AND CAST(file_path AS BINARY) = CAST(? AS BINARY)",
             dal::MakeArgs(file_path, file_path))
      .Count();
}

}  // namespace service
