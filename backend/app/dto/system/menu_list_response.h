#pragma once
// One menu row as the administration list answers it, and the nested form the route tree is
// built from.

#include <vector>

#include "app/model/system/sys_menu.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace dto {

struct MenuListResponse : model::MenuKey, model::MenuFields {
  datetime::Datetime create_time;
};
BOOST_DESCRIBE_STRUCT(MenuListResponse, (model::MenuKey, model::MenuFields), (create_time))

// Only passed between the tree builders; never written to JSON.
struct MenuListTreeResponse : MenuListResponse {
  std::vector<MenuListTreeResponse> children;
};

}  // namespace dto
