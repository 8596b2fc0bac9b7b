#pragma once
// Execution notes of contracts (合同执行情况): what sets the kind apart, and its service. The
// kind has no number, so no suggestion and no duplicate test; its log titles name the contract.

#include <string>

#include "app/dto/files/linked_record_requests.h"
#include "app/service/files/linked_record_service.h"

namespace service {

struct ContractExecutionKind : LinkedKindHooks {
  using Record = model::ContractExecution;
  static constexpr std::string Record::*kNumber = nullptr;
  static constexpr std::string Record::*kTitleField = &Record::htbh;
  static const LinkedKindInfo kInfo;
};

extern template class LinkedRecordService<ContractExecutionKind>;
using ContractExecutionService = LinkedRecordService<ContractExecutionKind>;

}  // namespace service
