#pragma once
// One row of a user list. It has no avatar and never the password hash.

#include <cstdint>
#include <string>

#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace dto {

struct UserListResponse {
  int64_t user_id = 0;
  std::string user_name;
  std::string nick_name;
  std::string email;
  std::string phonenumber;
  std::string sex;
  std::string login_ip;
  datetime::Datetime login_date;
  std::string status;
  std::string remark;
  datetime::Datetime create_time;
};
BOOST_DESCRIBE_STRUCT(UserListResponse, (),
                      (user_id, user_name, nick_name, email, phonenumber, sex, login_ip, login_date,
                       status, remark, create_time))

}  // namespace dto
