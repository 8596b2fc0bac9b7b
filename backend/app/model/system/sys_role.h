#pragma once
// One role. Role 1 is the super user's role.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace model {

// The key of a role row.
struct RoleKey {
  int64_t role_id = 0;
};
BOOST_DESCRIBE_STRUCT(RoleKey, (), (role_id))

// What the role forms edit and the role answers show.
struct RoleFields {
  std::string role_name;
  int64_t role_sort = 0;
  // The role editor's menu tree ties parents and children together.
  bool menu_check_strictly = false;
  std::string status;  // "0" enabled, "1" disabled
  std::string remark;
};
BOOST_DESCRIBE_STRUCT(RoleFields, (), (role_name, role_sort, menu_check_strictly, status, remark))

struct SysRole : RoleKey, RoleFields {
  std::string create_by;
  datetime::Datetime create_time;
  std::string update_by;
  datetime::Datetime update_time;

  static constexpr std::string_view TableName() { return "sys_role"; }
  static constexpr std::string_view PrimaryKey() { return "role_id"; }

  void ApplyInsertDefaults() {
    if (status.empty()) status = "0";
  }
};
BOOST_DESCRIBE_STRUCT(SysRole, (RoleKey, RoleFields),
                      (create_by, create_time, update_by, update_time))

}  // namespace model
