#pragma once
// A claim on a contract (合同索赔), tied to it by the contract number htbh. The amount is an
// exact decimal that travels as a plain JSON number.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/decimal/decimal.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace model {

struct ContractClaim {
  int64_t id = 0;
  std::string htbh, spbh, spyj, spfs, spyy, remarks, lrr, xgr;
  decimal::JsonNumber spje;
  datetime::Date sprq, lrrq, xgrq;

  static constexpr std::string_view TableName() { return "contract_claim"; }
  static constexpr std::string_view PrimaryKey() { return "id"; }
};
BOOST_DESCRIBE_STRUCT(ContractClaim, (),
                      (id, htbh, spbh, sprq, spyj, spfs, spje, spyy, remarks, lrr, lrrq, xgr, xgrq))

}  // namespace model
