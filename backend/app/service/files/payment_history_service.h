#pragma once
// Payment records of contracts (收付款记录): what sets the kind apart, and its service. The actual
// amounts of one contract may not add up to more than the contract amount.

#include <optional>
#include <string>
#include <string_view>

#include "app/dto/files/linked_record_requests.h"
#include "app/service/files/linked_record_service.h"
#include "common/decimal/decimal.h"

namespace service {

struct SjjeCheck {
  bool contract_found = false;  // without a contract the amount rule does not apply
  bool exceeds = false;         // the other records and the new amount pass the contract amount
  decimal::Decimal remaining;   // contract amount minus the other records; negative when passed
};

// Checks a new actual amount against the contract (none: no check), leaving the record
// exclude_id out of the sum (0: none). Meant for the write's transaction, with the contract row
// locked until it commits, so concurrent payments on one contract are checked one after the
// other. A failed read is an error, never a pass.
common::Result<SjjeCheck> CheckSjjeExceed(dal::Executor& tx, const LockedContract& contract,
                                          int64_t exclude_id, const decimal::Decimal& sjje);

// The sum of the actual amounts of the contract's payment records; zero when there are none.
common::Result<decimal::Decimal> GetSjjeSumByHtbh(dal::Executor& db, const std::string& htbh);

struct PaymentHistoryKind : LinkedKindHooks {
  using Record = model::PaymentHistory;
  static constexpr std::string Record::*kNumber = &Record::sfbh;
  static constexpr std::string Record::*kTitleField = &Record::sfbh;
  static const LinkedKindInfo kInfo;

  // The amount rule.
  static common::Status CheckBeforeWrite(dal::Executor& tx, const Record& save, LinkedWrite write,
                                         const LockedContract& contract);
  // Both amounts with exactly two decimals ("0.00" for zero).
  static std::optional<excel::CellValue> ExportCell(const Record& row, std::string_view key);
};

extern template class LinkedRecordService<PaymentHistoryKind>;
using PaymentHistoryService = LinkedRecordService<PaymentHistoryKind>;

}  // namespace service
