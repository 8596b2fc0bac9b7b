/*
 * Instantiates the linked record controller for the contract amendment kind, which the header only
 * declares extern, and returns that kind's route rows.
 */
#include "app/controller/files/contract_amendment_controller.h"

#include "app/controller/files/linked_record_controller_impl.h"
#include "app/router/route_families.h"

namespace controller {
template class LinkedRecordController<service::ContractAmendmentKind>;
}  // namespace controller

namespace router {
std::vector<RouteRow> FilesContractAmendmentRoutes() {
  return controller::LinkedRecordRoutes<service::ContractAmendmentKind>();
}
}  // namespace router
