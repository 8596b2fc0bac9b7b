#pragma once
// One row of the login-log list.

#include <cstdint>
#include <string>

#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace dto {

struct LogininforListResponse {
  int64_t info_id = 0;
  std::string user_name;
  std::string ipaddr;
  std::string login_location;
  std::string browser;
  std::string os;
  std::string status;  // "0" success, "1" failure
  std::string msg;
  datetime::Datetime login_time;
};
BOOST_DESCRIBE_STRUCT(LogininforListResponse, (),
                      (info_id, user_name, ipaddr, login_location, browser, os, status, msg,
                       login_time))

}  // namespace dto
