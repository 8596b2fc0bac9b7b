#pragma once
// One role of one user. There is no key: a pair may be stored twice and every reader allows it.

#include <cstdint>
#include <string_view>

#include "framework/record/record.h"

namespace model {

struct SysUserRole {
  int64_t user_id = 0;
  int64_t role_id = 0;

  static constexpr std::string_view TableName() { return "sys_user_role"; }
};
BOOST_DESCRIBE_STRUCT(SysUserRole, (), (user_id, role_id))

}  // namespace model
