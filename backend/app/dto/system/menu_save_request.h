#pragma once
// JSON bodies of menu creation and update.

#include <cstdint>
#include <string>

#include "framework/record/record.h"

namespace dto {

// An absent "isFrame" or "isCache" reads as 0.
struct CreateMenuRequest {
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
BOOST_DESCRIBE_STRUCT(CreateMenuRequest, (),
                      (menu_name, parent_id, order_num, path, component, query, route_name,
                       is_frame, is_cache, menu_type, visible, perms, icon, status))

struct UpdateMenuRequest {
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
BOOST_DESCRIBE_STRUCT(UpdateMenuRequest, (),
                      (menu_id, menu_name, parent_id, order_num, path, component, query, route_name,
                       is_frame, is_cache, menu_type, visible, perms, icon, status))

}  // namespace dto
