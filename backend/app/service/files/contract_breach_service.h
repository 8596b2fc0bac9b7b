#pragma once
// Breaches of contracts (合同违约): what sets the kind apart, and its service.

#include <string>

#include "app/dto/files/linked_record_requests.h"
#include "app/service/files/linked_record_service.h"

namespace service {

struct ContractBreachKind : LinkedKindHooks {
  using Record = model::ContractBreach;
  static constexpr std::string Record::*kNumber = &Record::wybh;
  static constexpr std::string Record::*kTitleField = &Record::wybh;
  static const LinkedKindInfo kInfo;
};

extern template class LinkedRecordService<ContractBreachKind>;
using ContractBreachService = LinkedRecordService<ContractBreachKind>;

}  // namespace service
