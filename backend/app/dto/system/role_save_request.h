#pragma once
// JSON bodies of role creation, update and status change, and the service's write record.

#include <cstdint>
#include <optional>
#include <vector>

#include "app/model/system/sys_role.h"
#include "framework/record/record.h"

namespace dto {

struct CreateRoleRequest : model::RoleFields {
  // Absent or null: the update keeps the role's grants; an empty list withdraws them all.
  std::optional<std::vector<int64_t>> menu_ids;
};
BOOST_DESCRIBE_STRUCT(CreateRoleRequest, (model::RoleFields), (menu_ids))

// Also the body of the status change, which reads only roleId and status.
struct UpdateRoleRequest : CreateRoleRequest {
  int64_t role_id = 0;
};
BOOST_DESCRIBE_STRUCT(UpdateRoleRequest, (CreateRoleRequest), (role_id))

// What the role transactions write: the row, of which an update writes the name and the sort
// when they are set, the status when it is not empty, and the tree tie and the remark unless
// only the status changes.
struct SaveRole : model::SysRole {
  bool status_only = false;
};

}  // namespace dto
