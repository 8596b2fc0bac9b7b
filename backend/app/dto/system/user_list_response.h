#pragma once
// One row of a user list. It has no avatar and never the password hash.

#include <cstdint>
#include <string>

#include "app/model/system/sys_user.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace dto {

struct UserListResponse : model::UserKey,
                          model::UserContact,
                          model::UserLastLogin,
                          model::UserStatus,
                          model::UserRemark,
                          model::UserCreateTime {};
BOOST_DESCRIBE_STRUCT(UserListResponse,
                      (model::UserKey, model::UserContact, model::UserLastLogin, model::UserStatus,
                       model::UserRemark, model::UserCreateTime),
                      ())

}  // namespace dto
