#pragma once
// One role as its detail route answers it; roleId 0 when there is no such role.

#include "app/model/system/sys_role.h"
#include "framework/record/record.h"

namespace dto {

struct RoleDetailResponse : model::RoleKey, model::RoleFields {};
BOOST_DESCRIBE_STRUCT(RoleDetailResponse, (model::RoleKey, model::RoleFields), ())

}  // namespace dto
