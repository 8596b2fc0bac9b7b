#pragma once
// One role. Role 1 is the super user's role.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace model {

struct SysRole {
  int64_t role_id = 0;
  std::string role_name;
  int64_t role_sort = 0;
  // 1: the role editor's menu tree ties parents and children together; absent is stored as 1.
  std::optional<int64_t> menu_check_strictly;
  std::string status;  // "0" enabled, "1" disabled
  std::string create_by;
  datetime::Datetime create_time;
  std::string update_by;
  datetime::Datetime update_time;
  std::string remark;

  static constexpr std::string_view TableName() { return "sys_role"; }
  static constexpr std::string_view PrimaryKey() { return "role_id"; }

  void ApplyInsertDefaults() {
    if (!menu_check_strictly) menu_check_strictly = 1;
    if (status.empty()) status = "0";
  }
};
BOOST_DESCRIBE_STRUCT(SysRole, (),
                      (role_id, role_name, role_sort, menu_check_strictly, status, create_by,
                       create_time, update_by, update_time, remark))

}  // namespace model
