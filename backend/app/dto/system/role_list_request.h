#pragma once
// Query keys of the role list and form keys of its export.

#include <string>

#include "app/dto/page_request.h"
#include "framework/record/record.h"

namespace dto {

struct RoleListRequest : PageRequest {
  std::string role_name;
  std::string status;
  std::string remark;
  std::string create_time_begin;
  std::string create_time_end;
  std::string selections;
  bool is_template = false;  // bound and ignored: roles have no import template
};
BOOST_DESCRIBE_STRUCT(RoleListRequest, (PageRequest),
                      (role_name, status, remark, create_time_begin, create_time_end, selections,
                       is_template))

}  // namespace dto
