#pragma once
// One menu as its edit form reads it.

#include "app/model/system/sys_menu.h"
#include "framework/record/record.h"

namespace dto {

struct MenuDetailResponse : model::MenuKey, model::MenuFields {};
BOOST_DESCRIBE_STRUCT(MenuDetailResponse, (model::MenuKey, model::MenuFields), ())

}  // namespace dto
