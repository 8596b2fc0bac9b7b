#pragma once
// One user as the detail, profile and user information answers show it. The password hash is
// read with the row, for the password checks, but never written to JSON.

#include <cstdint>
#include <string>

#include "app/model/system/sys_user.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace dto {

struct UserDetailResponse : model::UserKey,
                            model::UserContact,
                            model::UserAvatar,
                            model::UserPassword,
                            model::UserLastLogin,
                            model::UserStatus,
                            model::UserCreateTime,
                            model::UserRemark {
  // Not a column: true exactly for user 1; set by the callers.
  bool admin = false;

  static constexpr record::FieldTag kFieldTags[] = {{.member = "password", .json = "-"},
                                                    {.member = "admin", .column = "-"}};
};
BOOST_DESCRIBE_STRUCT(UserDetailResponse,
                      (model::UserKey, model::UserContact, model::UserAvatar, model::UserPassword,
                       model::UserLastLogin, model::UserStatus, model::UserCreateTime,
                       model::UserRemark),
                      (admin))

}  // namespace dto
