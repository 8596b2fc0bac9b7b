#pragma once
// Handlers and routes of the "/files/contractAmendment" family.

#include "app/controller/files/linked_record_controller.h"
#include "app/service/files/contract_amendment_service.h"

namespace controller {

extern template class LinkedRecordController<service::ContractAmendmentKind>;
using ContractAmendmentController = LinkedRecordController<service::ContractAmendmentKind>;

}  // namespace controller
