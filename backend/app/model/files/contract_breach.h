#pragma once
// A breach of a contract (合同违约), tied to it by the contract number htbh. The amount is an
// exact decimal that travels as a plain JSON number.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/decimal/decimal.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace model {

struct ContractBreach {
  int64_t id = 0;
  std::string htbh, wybh, dfdsr, htjd, wyyy, clcx, cljg, remarks, lrr, xgr;
  decimal::JsonNumber wyje;
  datetime::Date wyksrq, wyjsrq, lrrq, xgrq;

  static constexpr std::string_view TableName() { return "contract_breach"; }
  static constexpr std::string_view PrimaryKey() { return "id"; }
};
BOOST_DESCRIBE_STRUCT(ContractBreach, (),
                      (id, htbh, wybh, dfdsr, htjd, wyje, wyyy, clcx, cljg, wyksrq, wyjsrq, remarks,
                       lrr, lrrq, xgr, xgrq))

}  // namespace model
