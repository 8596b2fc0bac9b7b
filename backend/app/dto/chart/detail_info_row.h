#pragma once
// One row of each detail report: a linked record with columns of its contract. Members are the
// select aliases; a contract column of a record whose contract is missing reads as its zero.

#include <cstdint>
#include <string>

#include "common/decimal/decimal.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace dto {

struct PaymentInfoRow {
  int64_t id = 0;
  std::string htbh, htmc, htfl;
  decimal::Decimal htje;
  std::string money_type, sfklx, sfbh, jsfs;
  datetime::Date sfrq;
  decimal::Decimal fpje, sjje;
  std::string remarks, lrr;
  datetime::Date lrrq;
  std::string xgr;
  datetime::Date xgrq;
};
// A member missing from this list still compiles but stays invisible to reflection, so a new
// column needs both its declaration and its name here.
BOOST_DESCRIBE_STRUCT(PaymentInfoRow, (),
                      (id, htbh, htmc, htfl, htje, money_type, sfklx, sfbh, jsfs, sfrq, fpje, sjje,
                       remarks, lrr, lrrq, xgr, xgrq))

struct ExecutionInfoRow {
  int64_t id = 0;
  std::string htbh, htmc, htfl;
  decimal::Decimal htje;
  std::string htzt;
  // The initializer matters because a built-in bool, unlike the strings beside it, has no
  // constructor to give it a starting value.
  bool htsfgd = false;
  datetime::Date zxrq;
  std::string zxjd, zrr, htzxqksm, lrr;
  datetime::Date lrrq;
  std::string xgr;
  datetime::Date xgrq;
};
BOOST_DESCRIBE_STRUCT(ExecutionInfoRow, (),
                      (id, htbh, htmc, htfl, htje, htzt, htsfgd, zxrq, zxjd, zrr, htzxqksm, lrr,
                       lrrq, xgr, xgrq))

struct AmendmentInfoRow {
  int64_t id = 0;
  std::string htbh, htmc;
  decimal::Decimal htje;
  bool htsfgd = false;
  std::string bgbh;
  datetime::Date bgrq;
  // bgq and bgh are text, so unlike htje they can hold values that are not numbers.
  std::string bgxm, bgq, bgh, bgsm, sqr;
  datetime::Date sqrq;
  std::string pzr;
  datetime::Date pzrq;
  std::string remarks, lrr;
  datetime::Date lrrq;
  std::string xgr;
  datetime::Date xgrq;
};
BOOST_DESCRIBE_STRUCT(AmendmentInfoRow, (),
                      (id, htbh, htmc, htje, htsfgd, bgbh, bgrq, bgxm, bgq, bgh, bgsm, sqr, sqrq,
                       pzr, pzrq, remarks, lrr, lrrq, xgr, xgrq))

struct BreachInfoRow {
  int64_t id = 0;
  std::string htbh, htmc;
  decimal::Decimal htje;
  bool htsfgd = false;
  std::string wybh, dfdsr, htjd;
  // Kept apart from htje above: that is the contract's amount, repeated on each record of the same
  // contract, so adding it up over rows counts it more than once.
  decimal::Decimal wyje;
  std::string wyyy, clcx, cljg;
  datetime::Date wyksrq, wyjsrq;
  std::string remarks, lrr;
  datetime::Date lrrq;
  std::string xgr;
  datetime::Date xgrq;
};
BOOST_DESCRIBE_STRUCT(BreachInfoRow, (),
                      (id, htbh, htmc, htje, htsfgd, wybh, dfdsr, htjd, wyje, wyyy, clcx, cljg,
                       wyksrq, wyjsrq, remarks, lrr, lrrq, xgr, xgrq))

struct ClaimInfoRow {
  int64_t id = 0;
  std::string htbh, htmc;
  decimal::Decimal htje;
  bool htsfgd = false;
  std::string spbh;
  datetime::Date sprq;
  std::string spyj, spfs;
  decimal::Decimal spje;
  std::string spyy, remarks, lrr;
  datetime::Date lrrq;
  std::string xgr;
  datetime::Date xgrq;
};
BOOST_DESCRIBE_STRUCT(ClaimInfoRow, (),
                      (id, htbh, htmc, htje, htsfgd, spbh, sprq, spyj, spfs, spje, spyy, remarks,
                       lrr, lrrq, xgr, xgrq))

}  // namespace dto
