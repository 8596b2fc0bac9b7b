#pragma once
// One role as the role list, the user pages and the user information answer show it.

#include <cstdint>
#include <string>

#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace dto {

struct RoleListResponse {
  int64_t role_id = 0;
  std::string role_name;
  int64_t role_sort = 0;
  bool menu_check_strictly = false;
  std::string status;
  std::string remark;
  datetime::Datetime create_time;
  // Not a column: set by the user pages on the roles that the shown user holds.
  bool flag = false;

  static constexpr record::FieldTag kFieldTags[] = {{.member = "flag", .column = "-"}};
};
BOOST_DESCRIBE_STRUCT(RoleListResponse, (),
                      (role_id, role_name, role_sort, menu_check_strictly, status, remark,
                       create_time, flag))

}  // namespace dto
