#pragma once
// The sign-in record kept in Redis: the user part filled by the sign-in, plus its expiry.

#include <cstdint>
#include <string>

#include "app/model/system/sys_user.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace dto {

// The password hash is present while the sign-in runs; never in JSON or Redis.
struct UserTokenResponse : model::UserKey,
                           model::UserNames,
                           model::UserPassword,
                           model::UserStatus {
  // The client of the sign-in.
  std::string ipaddr;
  std::string os;
  std::string browser;
  datetime::Datetime expire_time;

  static constexpr record::FieldTag kFieldTags[] = {{.member = "password", .json = "-"}};
};
BOOST_DESCRIBE_STRUCT(UserTokenResponse,
                      (model::UserKey, model::UserNames, model::UserPassword, model::UserStatus),
                      (ipaddr, os, browser, expire_time))

}  // namespace dto
