#pragma once
// One user as the detail, profile and user information answers show it. The password hash is
// read with the row, for the password checks, but never written to JSON.

#include <cstdint>
#include <string>

#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace dto {

struct UserDetailResponse {
  int64_t user_id = 0;
  std::string user_name;
  std::string nick_name;
  std::string email;
  std::string phonenumber;
  std::string sex;
  std::string avatar;
  std::string password;
  std::string login_ip;
  datetime::Datetime login_date;
  std::string status;
  datetime::Datetime create_time;
  std::string remark;
  // Not a column: true exactly for user 1; set by the callers.
  bool admin = false;

  static constexpr record::FieldTag kFieldTags[] = {{.member = "password", .json = "-"},
                                                    {.member = "admin", .column = "-"}};
};
BOOST_DESCRIBE_STRUCT(UserDetailResponse, (),
                      (user_id, user_name, nick_name, email, phonenumber, sex, avatar, password,
                       login_ip, login_date, status, create_time, remark, admin))

}  // namespace dto
