#pragma once
// Handlers and routes of the "/files/paymentHistory" family.

#include "app/controller/files/linked_record_controller.h"
#include "app/service/files/payment_history_service.h"

namespace controller {

extern template class LinkedRecordController<service::PaymentHistoryKind>;
using PaymentHistoryController = LinkedRecordController<service::PaymentHistoryKind>;

}  // namespace controller
