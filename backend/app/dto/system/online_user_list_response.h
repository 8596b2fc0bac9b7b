#pragma once
// One sign-in of the online-user list.

#include <string>

#include "framework/record/record.h"

namespace dto {

struct OnlineUserListResponse {
  std::string token_id;
  std::string user_name;
  std::string ipaddr;
  std::string login_location;
  std::string os;
  std::string browser;
  // The moment the sign-in lapses unless renewed, YYYY-MM-DD HH:MM:SS local time.
  std::string login_time;
};
BOOST_DESCRIBE_STRUCT(OnlineUserListResponse, (),
                      (token_id, user_name, ipaddr, login_location, os, browser, login_time))

}  // namespace dto
