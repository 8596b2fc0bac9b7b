#pragma once
// One role as its detail route answers it; roleId 0 when there is no such role.

#include <cstdint>
#include <string>

#include "framework/record/record.h"

namespace dto {

struct RoleDetailResponse {
  int64_t role_id = 0;
  std::string role_name;
  int64_t role_sort = 0;
  bool menu_check_strictly = false;
  std::string status;
  std::string remark;
};
BOOST_DESCRIBE_STRUCT(RoleDetailResponse, (),
                      (role_id, role_name, role_sort, menu_check_strictly, status, remark))

}  // namespace dto
