#pragma once
// Handlers and routes of the "/files/paymentHistory" family: the linked-record routes and the
// sum of a contract's actual amounts.

#include "app/controller/files/linked_record_controller.h"
#include "app/service/files/payment_history_service.h"

namespace controller {

extern template class LinkedRecordController<service::PaymentHistoryKind>;

class PaymentHistoryController : public LinkedRecordController<service::PaymentHistoryKind> {
 public:
  // GET /files/paymentHistory/getSjjeSum?htbh=...: "data" is the sum as a decimal text.
  void GetSjjeSum(http::Context& ctx);
};

}  // namespace controller
