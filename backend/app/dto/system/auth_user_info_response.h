#pragma once
// One user with the enabled roles it holds (user information, user detail, profile).

#include <vector>

#include "app/dto/system/role_list_response.h"
#include "app/dto/system/user_detail_response.h"
#include "framework/record/record.h"

namespace dto {

struct AuthUserInfoResponse : UserDetailResponse {
  std::vector<RoleListResponse> roles;

  static constexpr record::FieldTag kFieldTags[] = {{.member = "password", .json = "-"},
                                                    {.member = "admin", .column = "-"},
                                                    {.member = "roles", .column = "-"}};
};
BOOST_DESCRIBE_STRUCT(AuthUserInfoResponse, (UserDetailResponse), (roles))

}  // namespace dto
