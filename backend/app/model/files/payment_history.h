#pragma once
// Money received or paid on a contract (收付款记录), tied to it by the contract number htbh. The
// amounts are exact decimals, quoted decimal strings in JSON.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/decimal/decimal.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace model {

struct PaymentHistory {
  int64_t id = 0;
  std::string htbh, sfbh, jsfs, remarks, lrr, xgr;
  decimal::Decimal fpje;  // invoiced
  decimal::Decimal sjje;  // actually received or paid
  datetime::Date sfrq, lrrq, xgrq;

  static constexpr std::string_view TableName() { return "payment_history"; }
  static constexpr std::string_view PrimaryKey() { return "id"; }
};
BOOST_DESCRIBE_STRUCT(PaymentHistory, (),
                      (id, htbh, sfbh, jsfs, fpje, sjje, sfrq, remarks, lrr, lrrq, xgr, xgrq))

}  // namespace model
