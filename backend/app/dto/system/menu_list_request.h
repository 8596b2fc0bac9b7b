#pragma once
// Filters of the menu administration list.

#include <string>

#include "framework/record/record.h"

namespace dto {

struct MenuListRequest {
  std::string menu_name;
  std::string status;
};
BOOST_DESCRIBE_STRUCT(MenuListRequest, (), (menu_name, status))

}  // namespace dto
