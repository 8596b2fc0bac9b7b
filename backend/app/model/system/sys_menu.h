#pragma once
// One navigation or permission entry; the rows form a tree through parent_id.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace model {

// Codes of sys_menu.menu_type.
inline constexpr std::string_view kMenuTypeDirectory = "M";
inline constexpr std::string_view kMenuTypePage = "C";
inline constexpr std::string_view kMenuTypeButton = "F";

// The key of a menu row.
struct MenuKey {
  int64_t menu_id = 0;
};
BOOST_DESCRIBE_STRUCT(MenuKey, (), (menu_id))

// What the menu forms edit and the menu answers show. The NULL integer columns read as 0; every
// write names is_frame and is_cache, so the column defaults apply only to rows written in SQL.
struct MenuFields {
  std::string menu_name;
  int64_t parent_id = 0;
  int64_t order_num = 0;
  std::string path;
  std::string component;
  std::string query;
  std::string route_name;
  int64_t is_frame = 0;  // 0 external link, 1 not
  int64_t is_cache = 0;
  std::string menu_type;
  std::string visible;  // "0" shown, "1" hidden
  std::string perms;
  std::string icon;
  std::string status;  // "0" enabled, "1" disabled
};
BOOST_DESCRIBE_STRUCT(MenuFields, (),
                      (menu_name, parent_id, order_num, path, component, query, route_name,
                       is_frame, is_cache, menu_type, visible, perms, icon, status))

struct SysMenu : MenuKey, MenuFields {
  std::string create_by;
  datetime::Datetime create_time;
  std::string update_by;
  datetime::Datetime update_time;
  std::string remark;

  static constexpr std::string_view TableName() { return "sys_menu"; }
  static constexpr std::string_view PrimaryKey() { return "menu_id"; }

  void ApplyInsertDefaults() {
    if (visible.empty()) visible = "0";
    if (icon.empty()) icon = "#";
    if (status.empty()) status = "0";
  }
};
BOOST_DESCRIBE_STRUCT(SysMenu, (MenuKey, MenuFields),
                      (create_by, create_time, update_by, update_time, remark))

}  // namespace model
