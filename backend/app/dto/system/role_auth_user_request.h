#pragma once
// Requests of the page that grants a role to users and withdraws it.

#include <cstdint>
#include <string>

#include "app/dto/page_request.h"
#include "framework/record/record.h"

namespace dto {

// Query keys of both user lists of the page.
struct RoleAuthUserAllocatedListRequest : PageRequest {
  int64_t role_id = 0;
  std::string user_name;
  std::string phonenumber;
};
BOOST_DESCRIBE_STRUCT(RoleAuthUserAllocatedListRequest, (PageRequest),
                      (role_id, user_name, phonenumber))

// Query or form keys of the grant and of the withdrawal from several users; userIds joined by ",".
struct RoleAuthUserSelectAllRequest {
  int64_t role_id = 0;
  std::string user_ids;
};
BOOST_DESCRIBE_STRUCT(RoleAuthUserSelectAllRequest, (), (role_id, user_ids))

using RoleAuthUserCancelAllRequest = RoleAuthUserSelectAllRequest;

// JSON body of the withdrawal from one user: roleId travels as a JSON string of digits, userId
// as a number.
struct RoleAuthUserCancelRequest {
  std::string role_id;
  int64_t user_id = 0;
};
BOOST_DESCRIBE_STRUCT(RoleAuthUserCancelRequest, (), (role_id, user_id))

}  // namespace dto
