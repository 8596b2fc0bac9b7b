#pragma once
// Requests and rows of the three payment summaries (per contract, per party pair, per
// salesperson). Amounts are exact decimals; a NULL reads as the empty text or 0.

#include <cstdint>
#include <string>

#include "app/dto/page_request.h"
#include "common/decimal/decimal.h"
#include "framework/record/record.h"

namespace dto {

struct PaymentSumListRequest : PageRequest {
  std::string seach_modle;
  std::string htbh, htmc, htfl, htjf, htyf, ssxm, htzt, money_type, sfklx, sfbh, jsfs, remarks;
  std::string htje_begin, htje_end, fpje_begin, fpje_end, sjje_begin, sjje_end, sqje_begin,
      sqje_end, wkpje_begin, wkpje_end;
  std::string selections;
  bool is_current = false;
};
BOOST_DESCRIBE_STRUCT(PaymentSumListRequest, (PageRequest),
                      (seach_modle, htbh, htmc, htfl, htjf, htyf, ssxm, htzt, money_type, sfklx,
                       sfbh, jsfs, remarks, htje_begin, htje_end, fpje_begin, fpje_end, sjje_begin,
                       sjje_end, sqje_begin, sqje_end, wkpje_begin, wkpje_end, selections,
                       is_current))

// "selections" holds a JSON array of {"htjf", "htyf"} pairs.
struct PartnerSumListRequest : PaymentSumListRequest {};
BOOST_DESCRIBE_STRUCT(PartnerSumListRequest, (PaymentSumListRequest), ())

// "selections" holds salesperson names.
struct SalespersonSumListRequest : PaymentSumListRequest {
  std::string ywy;
};
BOOST_DESCRIBE_STRUCT(SalespersonSumListRequest, (PaymentSumListRequest), (ywy))

// One selected party pair; a missing or null side is the empty text.
struct PartnerPair {
  std::string htjf;
  std::string htyf;
};
BOOST_DESCRIBE_STRUCT(PartnerPair, (), (htjf, htyf))

// The sums of one contract number's payment records: the inner rows of the party pair and
// salesperson summaries, which join each number to its contract once.
struct ContractAggRow {
  std::string htbh;
  decimal::Decimal sjje, fpje;
};
BOOST_DESCRIBE_STRUCT(ContractAggRow, (), (htbh, sjje, fpje))

// sqje: contract amount minus sjje; wkpje: contract amount minus fpje.
struct PaymentSumRow {
  int64_t id = 0;  // the contract's lowest payment record id
  std::string htbh, htmc, htfl;
  decimal::Decimal htje;
  std::string money_type, sfklx;
  decimal::Decimal sjje, sqje, fpje, wkpje;
};
BOOST_DESCRIBE_STRUCT(PaymentSumRow, (),
                      (id, htbh, htmc, htfl, htje, money_type, sfklx, sjje, sqje, fpje, wkpje))

struct PartnerSumRow {
  std::string unit_key;  // party A, "|", party B
  std::string htjf, htyf, htfl;
  decimal::Decimal htje;
  std::string money_type, sfklx;
  decimal::Decimal sjje, sqje, fpje, wkpje;
};
BOOST_DESCRIBE_STRUCT(PartnerSumRow, (),
                      (unit_key, htjf, htyf, htfl, htje, money_type, sfklx, sjje, sqje, fpje,
                       wkpje))

struct SalespersonSumRow {
  std::string ywy, htfl;
  decimal::Decimal htje;
  std::string money_type, sfklx;
  decimal::Decimal sjje, sqje, fpje, wkpje;
};
BOOST_DESCRIBE_STRUCT(SalespersonSumRow, (),
                      (ywy, htfl, htje, money_type, sfklx, sjje, sqje, fpje, wkpje))

}  // namespace dto
