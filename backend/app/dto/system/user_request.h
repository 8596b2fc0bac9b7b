#pragma once
// Request records of the user pages: creating, editing, switching and re-roling users, the
// password resets and changes, the own profile and the clearing of an avatar.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/model/system/sys_user.h"
#include "framework/record/record.h"

namespace dto {

// JSON body of POST /system/user.
struct CreateUserRequest : model::UserContact,
                           model::UserAvatar,
                           model::UserPassword,
                           model::UserStatus,
                           model::UserRemark {
  std::vector<int64_t> role_ids;
};
BOOST_DESCRIBE_STRUCT(CreateUserRequest,
                      (model::UserContact, model::UserAvatar, model::UserPassword,
                       model::UserStatus, model::UserRemark),
                      (role_ids))

// JSON body of PUT /system/user; the status switch and the one-user password reset read their
// few keys from it too. "password" is read but never stored by an edit.
struct UpdateUserRequest : model::UserKey,
                           model::UserContact,
                           model::UserAvatar,
                           model::UserPassword,
                           model::UserStatus,
                           model::UserRemark {
  // Absent or null: the role links stay; a list (even an empty one) replaces them.
  std::optional<std::vector<int64_t>> role_ids;
};
BOOST_DESCRIBE_STRUCT(UpdateUserRequest,
                      (model::UserKey, model::UserContact, model::UserAvatar, model::UserPassword,
                       model::UserStatus, model::UserRemark),
                      (role_ids))

// Query or form keys of PUT /system/user/authRole; roleIds is a comma-separated text.
struct AddUserAuthRoleRequest {
  int64_t user_id = 0;
  std::string role_ids;
};
BOOST_DESCRIBE_STRUCT(AddUserAuthRoleRequest, (), (user_id, role_ids))

// JSON body of PUT /system/user/resetPwdBatchByIds.
struct ResetPwdBatchRequest {
  std::vector<int64_t> ids;
  std::string password;
};
BOOST_DESCRIBE_STRUCT(ResetPwdBatchRequest, (), (ids, password))

// PUT /system/user/editUserPwdById: query or form keys, or a JSON body with the same keys.
struct EditUserPwdRequest {
  int64_t user_id = 0;
  std::string old_password;
  std::string new_password;
};
BOOST_DESCRIBE_STRUCT(EditUserPwdRequest, (), (user_id, old_password, new_password))

// PUT /system/user/profile/updatePwd: a JSON body, or query or form keys.
struct UserProfileUpdatePwdRequest {
  std::string old_password;
  std::string new_password;
};
BOOST_DESCRIBE_STRUCT(UserProfileUpdatePwdRequest, (), (old_password, new_password))

// JSON body of PUT /system/user/profile; an omitted key is stored as the empty text.
struct UpdateProfileRequest {
  std::string nick_name;
  std::string email;
  std::string phonenumber;
  std::string sex;
};
BOOST_DESCRIBE_STRUCT(UpdateProfileRequest, (), (nick_name, email, phonenumber, sex))

// JSON body of PUT /system/user/deleteUserAvatar; userId is required (not 0).
struct CleanUserAvatarRequest {
  int64_t user_id = 0;
};
BOOST_DESCRIBE_STRUCT(CleanUserAvatarRequest, (), (user_id))

}  // namespace dto
