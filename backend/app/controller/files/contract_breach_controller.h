#pragma once
// Handlers and routes of the "/files/contractBreach" family.

#include "app/controller/files/linked_record_controller.h"
#include "app/service/files/contract_breach_service.h"

namespace controller {

extern template class LinkedRecordController<service::ContractBreachKind>;
using ContractBreachController = LinkedRecordController<service::ContractBreachKind>;

}  // namespace controller
