#pragma once
// Claims on contracts (合同索赔): what sets the kind apart, and its service.

#include <string>

#include "app/dto/files/linked_record_requests.h"
#include "app/service/files/linked_record_service.h"

namespace service {

struct ContractClaimKind : LinkedKindHooks {
  using Record = model::ContractClaim;
  static constexpr std::string Record::*kNumber = &Record::spbh;
  static constexpr std::string Record::*kTitleField = &Record::spbh;
  static const LinkedKindInfo kInfo;
};

extern template class LinkedRecordService<ContractClaimKind>;
using ContractClaimService = LinkedRecordService<ContractClaimKind>;

}  // namespace service
