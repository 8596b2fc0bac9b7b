#pragma once
// The menu service's write record, shared by creation and update.

#include <cstdint>
#include <optional>
#include <string>

namespace dto {

struct SaveMenu {
  int64_t menu_id = 0;
  std::string menu_name;
  int64_t parent_id = 0;
  int64_t order_num = 0;
  std::string path;
  std::string component;
  std::string query;
  std::string route_name;
  std::optional<int64_t> is_frame;
  std::optional<int64_t> is_cache;
  std::string menu_type;
  std::string visible;
  std::string perms;
  std::string icon;
  std::string status;
  std::string create_by;
  std::string update_by;
  std::string remark;
};

}  // namespace dto
