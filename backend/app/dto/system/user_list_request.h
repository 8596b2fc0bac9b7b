#pragma once
// Query keys of the user list, and form keys of the user export.

#include <string>

#include "app/dto/page_request.h"
#include "framework/record/record.h"

namespace dto {

struct UserListRequest : PageRequest {
  std::string user_name;
  std::string nick_name;
  std::string sex;
  std::string phonenumber;
  std::string status;
  std::string login_date_begin;
  std::string login_date_end;
  // Empty, "all", or user ids separated by ",".
  std::string selections;
  // The export answers the empty import template instead of users.
  bool is_template = false;
};
BOOST_DESCRIBE_STRUCT(UserListRequest, (PageRequest),
                      (user_name, nick_name, sex, phonenumber, status, login_date_begin,
                       login_date_end, selections, is_template))

}  // namespace dto
