/*
 * Carries the filters of five report requests as plain data, with no checks or conversions of its
 * own. Each struct adds text filters, begin and end bounds and a selection to the shared page
 * fields. The describe macro after each struct makes its members visible to reflection, so struct
 * and list must be changed together.
 */
#pragma once
// Query (list) or form (export) of the five detail reports. Range bounds are passed to the
// database as sent; "htsfgd" absent means no archive filter.

#include <optional>
#include <string>

#include "app/dto/page_request.h"
#include "framework/record/record.h"

namespace dto {

// The only one of the five without htsfgd, so it cannot carry an archive filter.
struct PaymentInfoListRequest : PageRequest {
  std::string seach_modle;  // "2": exact matches, anything else: substrings
  std::string htbh, htmc, htfl, htjf, htyf, ssxm, htzt, money_type, sfklx, sfbh, jsfs, remarks, lrr,
      xgr;
  // Bounds are text, so one that was not sent stays empty and differs from a sent "0". Either end
  // can be given alone.
  std::string htje_begin, htje_end, fpje_begin, fpje_end, sjje_begin, sjje_end, sfrq_begin,
      sfrq_end, lrrq_begin, lrrq_end, xgrq_begin, xgrq_end;
  std::string selections;
  // The initializer is needed: strings start out empty by themselves, but a plain bool would have
  // no defined value.
  bool is_current = false;
};
// A member missing from this list still compiles but stays invisible to reflection. Naming
// PageRequest as base makes the inherited fields reachable too.
BOOST_DESCRIBE_STRUCT(PaymentInfoListRequest, (PageRequest),
                      (seach_modle, htbh, htmc, htfl, htjf, htyf, ssxm, htzt, money_type, sfklx,
                       sfbh, jsfs, remarks, lrr, xgr, htje_begin, htje_end, fpje_begin, fpje_end,
                       sjje_begin, sjje_end, sfrq_begin, sfrq_end, lrrq_begin, lrrq_end, xgrq_begin,
                       xgrq_end, selections, is_current))

struct ExecutionInfoListRequest : PageRequest {
  std::string seach_modle;
  std::string htbh, htmc, htfl, htjf, htyf, ssxm, htzt, jsfs, zrbm, zxjd, zrr, htzxqksm;
  std::string htje_begin, htje_end, zxrq_begin, zxrq_end;
  // Three states: not sent, false and true. A plain bool would turn "not sent" into false and so
  // into a filter.
  std::optional<bool> htsfgd;
  std::string selections;
  bool is_current = false;
};
BOOST_DESCRIBE_STRUCT(ExecutionInfoListRequest, (PageRequest),
                      (seach_modle, htbh, htmc, htfl, htjf, htyf, ssxm, htzt, jsfs, zrbm, zxjd, zrr,
                       htzxqksm, htje_begin, htje_end, zxrq_begin, zxrq_end, htsfgd, selections,
                       is_current))

struct AmendmentInfoListRequest : PageRequest {
  std::string seach_modle;
  std::string htbh, htmc, htfl, ssxm, htzt, zrbm, bgxm, bgq, bgh, bgsm, sqr, pzr, remarks;
  // Three independent ranges, each with its own pair of bounds.
  std::string bgrq_begin, bgrq_end, sqrq_begin, sqrq_end, pzrq_begin, pzrq_end;
  std::optional<bool> htsfgd;
  std::string selections;
  bool is_current = false;
};
BOOST_DESCRIBE_STRUCT(AmendmentInfoListRequest, (PageRequest),
                      (seach_modle, htbh, htmc, htfl, ssxm, htzt, zrbm, bgxm, bgq, bgh, bgsm, sqr,
                       pzr, remarks, bgrq_begin, bgrq_end, sqrq_begin, sqrq_end, pzrq_begin,
                       pzrq_end, htsfgd, selections, is_current))

struct BreachInfoListRequest : PageRequest {
  std::string seach_modle;
  std::string htbh, htmc, htfl, ssxm, htzt, zrbm, dfdsr, htjd, wyyy, clcx, cljg, remarks;
  std::string wyje_begin, wyje_end, wyksrq_begin, wyksrq_end, wyjsrq_begin, wyjsrq_end;
  std::optional<bool> htsfgd;
  std::string selections;
  bool is_current = false;
};
BOOST_DESCRIBE_STRUCT(BreachInfoListRequest, (PageRequest),
                      (seach_modle, htbh, htmc, htfl, ssxm, htzt, zrbm, dfdsr, htjd, wyyy, clcx,
                       cljg, remarks, wyje_begin, wyje_end, wyksrq_begin, wyksrq_end, wyjsrq_begin,
                       wyjsrq_end, htsfgd, selections, is_current))

struct ClaimInfoListRequest : PageRequest {
  // Reflection sees the member name exactly as spelt, so a rename must be made in the list below
  // as well.
  std::string seach_modle;
  std::string htbh, htmc, htfl, ssxm, htzt, zrbm, spyj, spfs, spyy, remarks;
  std::string spje_begin, spje_end, sprq_begin, sprq_end;
  std::optional<bool> htsfgd;
  std::string selections;
  bool is_current = false;
};
BOOST_DESCRIBE_STRUCT(ClaimInfoListRequest, (PageRequest),
                      (seach_modle, htbh, htmc, htfl, ssxm, htzt, zrbm, spyj, spfs, spyy, remarks,
                       spje_begin, spje_end, sprq_begin, sprq_end, htsfgd, selections, is_current))

}  // namespace dto
