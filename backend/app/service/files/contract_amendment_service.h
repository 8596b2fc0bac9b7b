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

// For a known item: the refusal that names the missing contract when no contract holds the
// amendment's htbh. Other items need no contract.
common::Status CheckAmendedContract(const dto::SaveContractAmendment& save,
                                    const LockedContract& contract);

// For a known item: the contract with the amendment's htbh (locked) must exist, and its column
// takes bgh as sent (a blank date as NULL). A value the column cannot hold is refused, zero
// dates included. Other items write nothing.
common::Status SyncUpdateContract(dal::Executor& tx, const dto::SaveContractAmendment& save,
                                  const LockedContract& contract);

struct ContractAmendmentKind : LinkedKindHooks {
  using Record = model::ContractAmendment;
  static constexpr std::string Record::*kNumber = &Record::bgbh;
  static constexpr std::string Record::*kTitleField = &Record::bgbh;
  static const LinkedKindInfo kInfo;

  static common::Status CheckBeforeWrite(dal::Executor&, const Record& save, LinkedWrite,
                                         const LockedContract& contract) {
    RETURN_IF_ERROR(CheckBgqBgh(save));
    return CheckAmendedContract(save, contract);
  }
  static common::Status AfterWrite(dal::Executor& tx, const Record& save,
                                   const LockedContract& contract) {
    return SyncUpdateContract(tx, save, contract);
  }
};

extern template class LinkedRecordService<ContractAmendmentKind>;
using ContractAmendmentService = LinkedRecordService<ContractAmendmentKind>;

}  // namespace service
