#pragma once
// Payment records of contracts (收付款记录): what sets the kind apart, and its service.

#include <string>

#include "app/dto/files/linked_record_requests.h"
#include "app/service/files/linked_record_service.h"

namespace service {

struct PaymentHistoryKind : LinkedKindHooks {
  using Record = model::PaymentHistory;
  static constexpr std::string Record::*kNumber = &Record::sfbh;
  static constexpr std::string Record::*kTitleField = &Record::sfbh;
  static const LinkedKindInfo kInfo;
};

extern template class LinkedRecordService<PaymentHistoryKind>;
using PaymentHistoryService = LinkedRecordService<PaymentHistoryKind>;

}  // namespace service
