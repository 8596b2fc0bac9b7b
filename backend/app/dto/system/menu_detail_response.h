#pragma once
// One menu as its edit form reads it.

#include <cstdint>
#include <string>

#include "framework/record/record.h"

namespace dto {

struct MenuDetailResponse {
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
};
BOOST_DESCRIBE_STRUCT(MenuDetailResponse, (),
                      (menu_id, menu_name, parent_id, order_num, path, component, query, route_name,
                       is_frame, is_cache, menu_type, visible, perms, icon, status))

}  // namespace dto
