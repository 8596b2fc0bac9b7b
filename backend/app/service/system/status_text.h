#pragma once
// The export text of a user's or a role's status column.

#include <string_view>

namespace service {

// "0" "正常", "1" "停用", anything else "未知".
inline std::string_view StatusText(std::string_view status) {
  if (status == "0") return "正常";
  if (status == "1") return "停用";
  return "未知";
}

}  // namespace service
