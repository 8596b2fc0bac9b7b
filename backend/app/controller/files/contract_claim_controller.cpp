/*
 * Compiles the linked record handlers for the contract claim kind here, once, and supplies the
 * route rows bound to them.
 */
#include "app/controller/files/contract_claim_controller.h"

#include "app/controller/files/linked_record_controller_impl.h"
#include "app/router/route_families.h"

namespace controller {
template class LinkedRecordController<service::ContractClaimKind>;
}  // namespace controller

namespace router {
std::vector<RouteRow> FilesContractClaimRoutes() {
  return controller::LinkedRecordRoutes<service::ContractClaimKind>();
}
}  // namespace router
