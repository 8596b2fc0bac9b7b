#pragma once
// One partner unit: an outside company the business deals with. Every field but the id is text
// stored exactly as received; the unit number dwbh is kept unique by the writers' checks.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/record/record.h"

namespace model {

struct PartnerManagement {
  int64_t id = 0;
  std::string dwbh;     // unit number
  std::string dwmc;     // unit name
  std::string pyjm;     // pinyin initials of the name, as the client computed them
  std::string flmc;     // category path: names from the first level down joined by "/"
  std::string lxr;      // contact person
  std::string lxdh;     // telephone
  std::string mobile;   // mobile telephone
  std::string lxcz;     // fax
  std::string lxdz;     // address
  std::string email;    // e-mail address
  std::string yhzh;     // bank account
  std::string gsfr;     // legal representative
  std::string shuihao;  // unified social credit code
  std::string remarks;

  static constexpr std::string_view TableName() { return "partner_management"; }
  static constexpr std::string_view PrimaryKey() { return "id"; }
};
BOOST_DESCRIBE_STRUCT(PartnerManagement, (),
                      (id, dwbh, dwmc, pyjm, flmc, lxr, lxdh, mobile, lxcz, lxdz, email, yhzh, gsfr,
                       shuihao, remarks))

}  // namespace model
