#pragma once
// Query of the contract list, shared by its statistics, chart counts and export.

#include <string>

#include "app/dto/page_request.h"
#include "framework/record/record.h"

namespace dto {

struct ContractListRequest : PageRequest {
  std::string keyword;      // number or name contains it; overrides every filter but selections
  std::string seach_modle;  // "2": text filters match exactly; otherwise as substrings
  std::string htbh;
  std::string htmc;
  std::string htfl;
  std::string htzt;
  std::string htbd;
  std::string swhtwz;
  std::string ssxm;
  std::string htxs;
  std::string htzxfs;
  std::string htjf;
  std::string htjf_fzr;
  std::string htyf;
  std::string htyf_fzr;
  std::string htzynr;
  std::string htycqk;
  std::string sfklx;
  std::string jsfs;
  std::string money_type;
  std::string zrbm;
  std::string ywy;
  std::string zrr;
  std::string lrr;
  std::string xgr;
  std::string remarks;
  std::string zdy1;
  std::string zdy2;
  std::string zdy3;
  std::string zdy4;
  std::string zdy5;
  std::string zdy6;
  std::string htsfgd;  // "是" or "否"; anything else filters nothing
  std::string htje_begin;
  std::string htje_end;
  std::string htqdrq_begin;
  std::string htqdrq_end;
  std::string start_date_begin;
  std::string start_date_end;
  std::string end_date_begin;
  std::string end_date_end;
  std::string htlrrq_begin;
  std::string htlrrq_end;
  std::string htxgrq_begin;
  std::string htxgrq_end;
  std::string selections;    // empty or "all": every match; otherwise contract ids joined by ","
  bool is_template = false;  // export only: the empty import template
};
BOOST_DESCRIBE_STRUCT(ContractListRequest, (PageRequest),
                      (keyword, seach_modle, htbh, htmc, htfl, htzt, htbd, swhtwz, ssxm, htxs,
                       htzxfs, htjf, htjf_fzr, htyf, htyf_fzr, htzynr, htycqk, sfklx, jsfs,
                       money_type, zrbm, ywy, zrr, lrr, xgr, remarks, zdy1, zdy2, zdy3, zdy4, zdy5,
                       zdy6, htsfgd, htje_begin, htje_end, htqdrq_begin, htqdrq_end,
                       start_date_begin, start_date_end, end_date_begin, end_date_end, htlrrq_begin,
                       htlrrq_end, htxgrq_begin, htxgrq_end, selections, is_template))

}  // namespace dto
