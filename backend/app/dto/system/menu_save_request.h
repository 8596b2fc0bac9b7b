#pragma once
// JSON bodies of menu creation and update. An absent "isFrame" or "isCache" reads as 0.

#include "app/model/system/sys_menu.h"
#include "framework/record/record.h"

namespace dto {

struct CreateMenuRequest : model::MenuFields {};
BOOST_DESCRIBE_STRUCT(CreateMenuRequest, (model::MenuFields), ())

struct UpdateMenuRequest : model::MenuKey, model::MenuFields {};
BOOST_DESCRIBE_STRUCT(UpdateMenuRequest, (model::MenuKey, model::MenuFields), ())

}  // namespace dto
