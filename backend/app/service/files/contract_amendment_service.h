#pragma once
// Amendments of contracts (合同变更): what sets the kind apart, and its service.

#include <string>

#include "app/dto/files/linked_record_requests.h"
#include "app/service/files/linked_record_service.h"

namespace service {

struct ContractAmendmentKind : LinkedKindHooks {
  using Record = model::ContractAmendment;
  static constexpr std::string Record::*kNumber = &Record::bgbh;
  static constexpr std::string Record::*kTitleField = &Record::bgbh;
  static const LinkedKindInfo kInfo;
};

extern template class LinkedRecordService<ContractAmendmentKind>;
using ContractAmendmentService = LinkedRecordService<ContractAmendmentKind>;

}  // namespace service
