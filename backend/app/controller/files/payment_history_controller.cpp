#include "app/controller/files/payment_history_controller.h"

#include "app/controller/files/linked_record_controller_impl.h"
#include "app/router/route_families.h"

namespace controller {
template class LinkedRecordController<service::PaymentHistoryKind>;
}  // namespace controller

namespace router {
std::vector<RouteRow> FilesPaymentHistoryRoutes() {
  return controller::LinkedRecordRoutes<service::PaymentHistoryKind>();
}
}  // namespace router
