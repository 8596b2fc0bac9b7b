#pragma once
// A note on how a contract is being carried out (合同执行情况), tied to it by the contract number
// htbh. The only linked record without a number of its own and without remarks.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace model {

struct ContractExecution {
  int64_t id = 0;
  std::string htbh, htzxqksm, zxjd, zrr, lrr, xgr;
  datetime::Date zxrq, lrrq, xgrq;

  static constexpr std::string_view TableName() { return "contract_execution"; }
  static constexpr std::string_view PrimaryKey() { return "id"; }
};
BOOST_DESCRIBE_STRUCT(ContractExecution, (),
                      (id, htbh, zxrq, htzxqksm, zxjd, zrr, lrr, lrrq, xgr, xgrq))

}  // namespace model
