#pragma once
// Query keys of the online-user list.

#include <string>
#include <vector>

#include "app/dto/page_request.h"
#include "framework/record/record.h"

namespace dto {

struct OnlineUserListRequest : PageRequest {
  std::string user_name;
  std::string ipaddr;
};
BOOST_DESCRIBE_STRUCT(OnlineUserListRequest, (PageRequest), (user_name, ipaddr))

// JSON body of the force-out of several sign-ins.
struct BatchForceLogoutRequest {
  std::vector<std::string> token_ids;
};
BOOST_DESCRIBE_STRUCT(BatchForceLogoutRequest, (), (token_ids))

}  // namespace dto
