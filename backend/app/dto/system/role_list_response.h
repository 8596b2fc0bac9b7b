#pragma once
// One role as the role list, the user pages and the user information answer show it.

#include "app/model/system/sys_role.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace dto {

struct RoleListResponse : model::RoleKey, model::RoleFields {
  datetime::Datetime create_time;
  // Not a column: set by the user pages on the roles that the shown user holds.
  bool flag = false;

  static constexpr record::FieldTag kFieldTags[] = {{.member = "flag", .column = "-"}};
};
BOOST_DESCRIBE_STRUCT(RoleListResponse, (model::RoleKey, model::RoleFields), (create_time, flag))

}  // namespace dto
