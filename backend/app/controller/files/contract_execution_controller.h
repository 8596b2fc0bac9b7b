#pragma once
// Handlers and routes of the "/files/contractExecution" family.

#include "app/controller/files/linked_record_controller.h"
#include "app/service/files/contract_execution_service.h"

namespace controller {

extern template class LinkedRecordController<service::ContractExecutionKind>;
using ContractExecutionController = LinkedRecordController<service::ContractExecutionKind>;

}  // namespace controller
