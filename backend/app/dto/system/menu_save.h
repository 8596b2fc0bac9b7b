#pragma once
// The menu service's write record, shared by creation and update: the row itself.

#include "app/model/system/sys_menu.h"

namespace dto {

using SaveMenu = model::SysMenu;

}  // namespace dto
