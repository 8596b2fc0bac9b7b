/*
 * Provides the contract execution kind's one instantiation of the shared linked record controller,
 * together with the route rows that reach it.
 */
#include "app/controller/files/contract_execution_controller.h"

#include "app/controller/files/linked_record_controller_impl.h"
#include "app/router/route_families.h"

namespace controller {
template class LinkedRecordController<service::ContractExecutionKind>;
}  // namespace controller

namespace router {
std::vector<RouteRow> FilesContractExecutionRoutes() {
  return controller::LinkedRecordRoutes<service::ContractExecutionKind>();
}
}  // namespace router
