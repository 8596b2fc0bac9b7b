#pragma once
// The sign-in record kept in Redis: the user part filled by the sign-in, plus its expiry.

#include <cstdint>
#include <string>

#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace dto {

struct UserTokenResponse {
  int64_t user_id = 0;
  std::string user_name;
  std::string nick_name;
  std::string password;  // the hash, present while the sign-in runs; never in JSON or Redis
  std::string status;
  std::string ipaddr;
  std::string os;
  std::string browser;
  datetime::Datetime expire_time;

  static constexpr record::FieldTag kFieldTags[] = {{.member = "password", .json = "-"}};
};
BOOST_DESCRIBE_STRUCT(UserTokenResponse, (),
                      (user_id, user_name, nick_name, password, status, ipaddr, os, browser,
                       expire_time))

}  // namespace dto
