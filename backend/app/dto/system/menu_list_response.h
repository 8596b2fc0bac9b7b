#pragma once
// One menu row as the administration list answers it, and the nested form the route tree is
// built from.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace dto {

// The optional integer columns (is_frame, is_cache) read NULL as 0.
struct MenuListResponse {
  int64_t menu_id = 0;
  std::string menu_name;
  int64_t parent_id = 0;
  int64_t order_num = 0;
  std::string path;
  std::string component;
  std::string query;
  std::string route_name;
  int64_t is_frame = 0;
  int64_t is_cache = 0;
  std::string menu_type;
  std::string visible;
  std::string perms;
  std::string icon;
  std::string status;
  datetime::Datetime create_time;
};
BOOST_DESCRIBE_STRUCT(MenuListResponse, (),
                      (menu_id, menu_name, parent_id, order_num, path, component, query, route_name,
                       is_frame, is_cache, menu_type, visible, perms, icon, status, create_time))

// Only passed between the tree builders; never written to JSON.
struct MenuListTreeResponse : MenuListResponse {
  std::vector<MenuListTreeResponse> children;
};

}  // namespace dto
