/*
 * Holds the single instantiation of the linked record controller for the contract breach kind and
 * hands out its route rows.
 */
#include "app/controller/files/contract_breach_controller.h"

#include "app/controller/files/linked_record_controller_impl.h"
#include "app/router/route_families.h"

namespace controller {
template class LinkedRecordController<service::ContractBreachKind>;
}  // namespace controller

namespace router {
std::vector<RouteRow> FilesContractBreachRoutes() {
  return controller::LinkedRecordRoutes<service::ContractBreachKind>();
}
}  // namespace router
