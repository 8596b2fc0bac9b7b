#pragma once
// Amendments of contracts (合同变更): what sets the kind apart, and its service. An amendment
// whose item bgxm is a known contract item also writes its new content bgh onto that column of
// the contract, in the transaction that stores the amendment.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/dto/files/linked_record_requests.h"
#include "app/service/files/linked_record_service.h"

namespace service {

// The contract column that an amendment item writes, and whether it is a date column.
struct AmendedContractColumn {
  std::string_view column;
  bool is_date = false;
};

// The known items: the exact text of bgxm (untrimmed) to the contract column.
const std::map<std::string, AmendedContractColumn, std::less<>>& AmendmentContractFieldMap();

// With an item named, the content before and after (both trimmed) must differ; two empty texts
// do not.
common::Status CheckBgqBgh(const dto::SaveContractAmendment& save);

// For a known item: the first contract with the amendment's htbh, locked until commit, or the
// refusal that names the missing contract. Other items need no contract.
common::Status LockAmendedContract(dal::Executor& tx, const dto::SaveContractAmendment& save);

// For a known item: the contract with the amendment's htbh must exist, and its column takes bgh
// as sent (a blank date as NULL). A value the column cannot hold is refused, zero dates
// included. Other items write nothing.
common::Status SyncUpdateContract(dal::Executor& tx, const dto::SaveContractAmendment& save);

struct ContractAmendmentKind : LinkedKindHooks {
  using Record = model::ContractAmendment;
  static constexpr std::string Record::*kNumber = &Record::bgbh;
  static constexpr std::string Record::*kTitleField = &Record::bgbh;
  static const LinkedKindInfo kInfo;

  // The contract is locked before the amendment row, in the order of the contract's own writes
  // (which lock the contract, then its linked rows), so that the two never wait on each other.
  static common::Status CheckBeforeWrite(dal::Executor& tx, const Record& save, LinkedWrite) {
    RETURN_IF_ERROR(CheckBgqBgh(save));
    return LockAmendedContract(tx, save);
  }
  static common::Status AfterWrite(dal::Executor& tx, const Record& save) {
    return SyncUpdateContract(tx, save);
  }
};

extern template class LinkedRecordService<ContractAmendmentKind>;
using ContractAmendmentService = LinkedRecordService<ContractAmendmentKind>;

}  // namespace service
