#pragma once
// Handlers and routes of the "/files/contractClaim" family.

#include "app/controller/files/linked_record_controller.h"
#include "app/service/files/contract_claim_service.h"

namespace controller {

extern template class LinkedRecordController<service::ContractClaimKind>;
using ContractClaimController = LinkedRecordController<service::ContractClaimKind>;

}  // namespace controller
