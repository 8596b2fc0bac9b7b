#pragma once
// Request and row of the contract reminders. Unlike the other reports the row keeps the column
// names start_date, end_date and money_type as its JSON keys.

#include <cstdint>
#include <string>

#include "app/dto/page_request.h"
#include "common/decimal/decimal.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace dto {

struct ContractRemindListRequest : PageRequest {
  std::string remind_type;  // "ending", "expiring", anything else: starting
  int64_t remind_days = 0;  // the window; 7 when 0 or less
  std::string selections;   // contract ids
  bool is_current = false;
};
BOOST_DESCRIBE_STRUCT(ContractRemindListRequest, (PageRequest),
                      (remind_type, remind_days, selections, is_current))

struct ContractRemindRow {
  int64_t id = 0;
  std::string htbh, htmc;
  datetime::Date start_date, end_date;
  std::string htfl, sfklx;
  decimal::Decimal htje;
  std::string money_type, jsfs;
  datetime::Date htqdrq;
  std::string htzt;
  decimal::Decimal ysyfje;  // received or paid so far ("expiring" only)
  decimal::Decimal wswfje;  // still to receive or pay ("expiring" only)

  static constexpr record::FieldTag kFieldTags[] = {{.member = "start_date", .json = "start_date"},
                                                    {.member = "end_date", .json = "end_date"},
                                                    {.member = "money_type", .json = "money_type"}};
};
BOOST_DESCRIBE_STRUCT(ContractRemindRow, (),
                      (id, htbh, htmc, start_date, end_date, htfl, sfklx, htje, money_type, jsfs,
                       htqdrq, htzt, ysyfje, wswfje))

}  // namespace dto
