#pragma once
// One contract (table contract). Other records find it by its number htbh, held as text in their
// own htbh column; its attachments by its id.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/decimal/decimal.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace model {

struct Contract {
  int64_t id = 0;
  std::string htbh;  // contract number, unique (compared byte for byte)
  std::string htmc;
  std::string htfl;   // category tree path, names joined by "/"
  std::string sfklx;  // "收款" or "付款"
  decimal::Decimal htje;
  std::string money_type;
  std::string jsfs;
  datetime::Date htqdrq;
  std::string htzt;
  std::string ssxm;
  std::string htxs;
  std::string htzxfs;
  std::string zrbm;
  std::string zrr;
  std::string htbd;
  datetime::Date start_date;
  datetime::Date end_date;
  std::string htjf;
  std::string htjf_fzr;
  std::string htyf;
  std::string htyf_fzr;
  std::string htzynr;
  std::string htycqk;
  std::string swhtwz;
  bool htsfgd = false;  // archived; "是" / "否" in filters and batch updates
  std::string ywy;
  datetime::Date htlrrq;
  std::string lrr;
  std::string xgr;
  datetime::Date htxgrq;
  std::string remarks;
  std::string zdy1;
  std::string zdy2;
  std::string zdy3;
  std::string zdy4;
  std::string zdy5;
  std::string zdy6;

  static constexpr std::string_view TableName() { return "contract"; }
  static constexpr std::string_view PrimaryKey() { return "id"; }
  // The web client reads these keys with their underscore, as the column names.
  static constexpr record::FieldTag kFieldTags[] = {
      {.member = "money_type", .json = "money_type"},
      {.member = "start_date", .json = "start_date"},
      {.member = "end_date", .json = "end_date"},
      {.member = "htjf_fzr", .json = "htjf_fzr"},
      {.member = "htyf_fzr", .json = "htyf_fzr"},
  };
};
BOOST_DESCRIBE_STRUCT(Contract, (),
                      (id, htbh, htmc, htfl, sfklx, htje, money_type, jsfs, htqdrq, htzt, ssxm,
                       htxs, htzxfs, zrbm, zrr, htbd, start_date, end_date, htjf, htjf_fzr, htyf,
                       htyf_fzr, htzynr, htycqk, swhtwz, htsfgd, ywy, htlrrq, lrr, xgr, htxgrq,
                       remarks, zdy1, zdy2, zdy3, zdy4, zdy5, zdy6))

}  // namespace model
