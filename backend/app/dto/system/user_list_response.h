#pragma once
// One row of a user list. It has no avatar and never the password hash.

#include <cstdint>
#include <string>

#include "app/model/system/sys_user.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace dto {

struct UserListResponse : model::UserKey, model::UserContact {
  std::string login_ip;
  datetime::Datetime login_date;
  std::string status;
  std::string remark;
  datetime::Datetime create_time;
};
BOOST_DESCRIBE_STRUCT(UserListResponse, (model::UserKey, model::UserContact),
                      (login_ip, login_date, status, remark, create_time))

}  // namespace dto
