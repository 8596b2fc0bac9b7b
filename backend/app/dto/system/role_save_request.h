#pragma once
// JSON bodies of role creation, update and status change, and the service's write record.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/record/record.h"

namespace dto {

struct CreateRoleRequest {
  std::string role_name;
  int64_t role_sort = 0;
  bool menu_check_strictly = false;
  std::string status;
  std::string remark;
  // Absent or null: the update keeps the role's grants; an empty list withdraws them all.
  std::optional<std::vector<int64_t>> menu_ids;
};
BOOST_DESCRIBE_STRUCT(CreateRoleRequest, (),
                      (role_name, role_sort, menu_check_strictly, status, remark, menu_ids))

// Also the body of the status change, which reads only roleId and status.
struct UpdateRoleRequest : CreateRoleRequest {
  int64_t role_id = 0;
};
BOOST_DESCRIBE_STRUCT(UpdateRoleRequest, (CreateRoleRequest), (role_id))

// What the role transactions write. Absent optional members are not written.
struct SaveRole {
  int64_t role_id = 0;
  std::string role_name;
  int64_t role_sort = 0;
  std::optional<int64_t> menu_check_strictly;
  std::string status;
  std::string create_by;
  std::string update_by;
  std::optional<std::string> remark;
};

}  // namespace dto
