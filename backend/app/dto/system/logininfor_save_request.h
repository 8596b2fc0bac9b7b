#pragma once
// The values of one login-log row, handed from a log gate to the background writer.

#include <string>

#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace dto {

struct SaveLogininforRequest {
  std::string user_name;
  std::string ipaddr;
  std::string login_location;
  std::string browser;
  std::string os;
  std::string status;
  std::string msg;
  datetime::Datetime login_time;
};
BOOST_DESCRIBE_STRUCT(SaveLogininforRequest, (),
                      (user_name, ipaddr, login_location, browser, os, status, msg, login_time))

}  // namespace dto
