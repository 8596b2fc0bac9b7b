#pragma once
// The change record handed to the user create and change transactions; never read from a
// request. An absent text is not written; a present one is, even when empty.

#include <optional>
#include <string>

#include "app/model/system/sys_user.h"
#include "framework/record/record.h"

namespace dto {

// The last sign-in is written by the create transaction only.
struct SaveUser : model::UserKey,
                  model::UserContactOf<std::optional>,
                  model::UserAvatarOf<std::optional>,
                  model::UserPasswordOf<std::optional>,  // the bcrypt hash
                  model::UserStatusOf<std::optional>,
                  model::UserAuthorsOf<std::optional>,
                  model::UserRemarkOf<std::optional>,
                  model::UserLastLogin {
  // The user name that prefixes a claimed avatar file when user_name is absent (the own avatar
  // upload); never written to the row.
  std::optional<std::string> avatar_owner_name;

  static constexpr record::FieldTag kFieldTags[] = {{.member = "avatar_owner_name", .column = "-"}};
};
BOOST_DESCRIBE_STRUCT(SaveUser,
                      (model::UserKey, model::UserContactOf<std::optional>,
                       model::UserAvatarOf<std::optional>, model::UserPasswordOf<std::optional>,
                       model::UserStatusOf<std::optional>, model::UserAuthorsOf<std::optional>,
                       model::UserRemarkOf<std::optional>, model::UserLastLogin),
                      (avatar_owner_name))

}  // namespace dto
