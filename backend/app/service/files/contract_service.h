#pragma once
// Contracts: the one filter builder of every contract list, count, export and chart, the paged
// list, the number suggestion, the writes and the attachment rows. A value holds one executor
// (the pool or an open transaction) and nothing else.
//
//   service::ContractService service(*dal::GormDb());
//   auto query = service.BuildContractQuery(request);   // filters only: add order, grouping, page
//   auto total = query.Count();

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/dto/files/contract_list_request.h"
#include "app/dto/files/contract_save_request.h"
#include "app/model/files/contract.h"
#include "app/model/files/contract_attachment.h"
#include "app/service/list_support.h"
#include "framework/dal/executor.h"
#include "framework/dal/query.h"
#include "platform/result.h"

namespace service {

inline constexpr std::string_view kContractMissing = "合同不存在";

// One field change of the batch update: the column, its checked value and the text that the
// operation-log title ends with.
struct ContractFieldChange {
  std::string column;
  dal::SqlValue value;
  std::string title;
};

// Looks the field up and checks the value by its rule; the failure texts are the answers.
common::Result<ContractFieldChange> ResolveContractFieldChange(const std::string& field,
                                                               const std::string& value);

// "[number_name]" of each contract, joined by ", ".
std::string ContractTitleList(const std::vector<model::Contract>& contracts);

class ContractService {
 public:
  explicit ContractService(dal::Executor& db) : db_(db) {}

  // A query on contract with every filter of the request applied, unexecuted and without order,
  // grouping, column list or page. A non-empty keyword searches number and name and replaces
  // every other filter; the selections restrict to their ids in both modes.
  dal::Query<model::Contract> BuildContractQuery(const dto::ContractListRequest& request) const;

  // The filtered contracts by id. With empty or "all" selections: the count of every match, then
  // (paging) one page; "all" then counts the rows read. With an id list: every listed match,
  // unpaged, counted as read. A failed count or read is an error, never an empty page.
  common::Result<ListPage<model::Contract>> GetContractList(
      bool paging, const dto::ContractListRequest& request) const;

  // The next number of the day when automatic numbering is on (the settings row) or isadd reads
  // as true; otherwise the empty text.
  std::string GetHtbhAutoSet(std::string_view isadd) const;
  // The zero record when there is none.
  common::Result<model::Contract> GetContractById(int64_t id) const;
  // The contract numbered exactly htbh (byte for byte); the zero record when there is none.
  common::Result<model::Contract> GetContractByHtbh(const std::string& htbh) const;
  // The contracts with these ids, in id order.
  common::Result<std::vector<model::Contract>> GetContractsByIds(
      const std::vector<int64_t>& ids) const;
  // Contracts other than id numbered exactly htbh.
  common::Result<int64_t> CountOtherContractsWithHtbh(const std::string& htbh, int64_t id) const;

  // The writes below are meant to run inside one transaction that the handler opens
  // (dal::WithTransaction), so that a failure leaves nothing behind.

  // Inserts every field but the id, which the database assigns; gives the new id.
  common::Result<int64_t> CreateContract(const dto::SaveContract& save) const;
  // Rewrites every column of the contract save.id. The number stored in the row, read under a
  // lock, decides the rename in the linked records: "oldHtbh" plays no part, so a wrong one can
  // neither orphan nor capture linked rows. An id without a row fails with kContractMissing.
  common::Status UpdateContract(const dto::SaveContract& save) const;
  // Writes one checked field, the editor and today's date on every item with a positive id.
  common::Status BatchUpdateContract(const dto::BatchUpdateContractRequest& request,
                                     const std::string& user_name) const;
  // Removes the contracts, the linked rows under their numbers and their attachment rows; gives
  // the non-empty stored paths of the removed attachment rows. The files are the caller's to
  // remove once this has committed.
  common::Result<std::vector<std::string>> DeleteContracts(const std::vector<int64_t>& ids) const;

  // Attachment rows.
  common::Status CreateContractAttachment(int64_t contract_id, const std::string& file_path) const;
  // The contract's rows in the database's order.
  common::Result<std::vector<model::ContractAttachment>> GetContractAttachmentsByContractId(
      int64_t contract_id) const;
  // The row, or "record not found".
  common::Result<model::ContractAttachment> GetContractAttachmentById(int64_t id) const;
  common::Status DeleteContractAttachmentById(int64_t id) const;
  // Rows naming exactly this stored path.
  common::Result<int64_t> CountContractAttachmentsByPath(const std::string& file_path) const;

 private:
  dal::Executor& db_;
};

}  // namespace service
