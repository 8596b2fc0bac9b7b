#pragma once
// An amendment of a contract (合同变更), tied to it by the contract number htbh. An amendment
// whose item bgxm names a contract column also writes bgh onto the contract.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace model {

struct ContractAmendment {
  int64_t id = 0;
  std::string htbh, bgbh, sqr, bgxm, bgq, bgh, bgsm, pzr, remarks, lrr, xgr;
  datetime::Date sqrq, bgrq, pzrq, lrrq, xgrq;

  static constexpr std::string_view TableName() { return "contract_amendment"; }
  static constexpr std::string_view PrimaryKey() { return "id"; }
};
BOOST_DESCRIBE_STRUCT(ContractAmendment, (),
                      (id, htbh, bgbh, sqrq, sqr, bgxm, bgq, bgh, bgsm, bgrq, pzr, pzrq, remarks,
                       lrr, lrrq, xgr, xgrq))

}  // namespace model
