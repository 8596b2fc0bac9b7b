#pragma once
// One menu entry granted to one role. No key, as with sys_user_role; links to a role or menu that
// no longer exists grant nothing, because every reader joins both tables.

#include <cstdint>
#include <string_view>

#include "framework/record/record.h"

namespace model {

struct SysRoleMenu {
  int64_t role_id = 0;
  int64_t menu_id = 0;

  static constexpr std::string_view TableName() { return "sys_role_menu"; }
};
BOOST_DESCRIBE_STRUCT(SysRoleMenu, (), (role_id, menu_id))

}  // namespace model
