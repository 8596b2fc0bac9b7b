#pragma once
// The menu table as navigation and as the list of permission strings: maintenance, the
// selection trees of the role editor, the permission list of a user and the client's route
// tree. The tree builders and route rules are free functions so they can be checked without a
// database.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/dto/system/menu_detail_response.h"
#include "app/dto/system/menu_list_response.h"
#include "app/dto/system/menu_save.h"
#include "app/dto/system/menu_select_tree.h"
#include "app/dto/system/router_response.h"
#include "framework/dal/executor.h"
#include "platform/result.h"

namespace service {

// The menu that no user reaches through the navigation; the route tree always leaves it out.
inline constexpr int64_t kReservedMenuId = 102;

// One request's access to the menu table. Reads answer empty results when the database fails.
class MenuService {
 public:
  explicit MenuService(dal::Executor& db) : db_(db) {}

  common::Status CreateMenu(const dto::SaveMenu& menu);
  // Writes every editable column as given; an id that matches no row changes nothing.
  common::Status UpdateMenu(const dto::SaveMenu& menu);
  // Leaves the menu's grants in sys_role_menu behind: joined with nothing, they grant nothing.
  common::Status DeleteMenu(int64_t menu_id);

  // Filters apply only when not empty: name as a contains match, status exactly.
  std::vector<dto::MenuListResponse> GetMenuList(std::string_view menu_name,
                                                 std::string_view status);
  // Id 0 and empty fields when no row matches.
  dto::MenuDetailResponse GetMenuByMenuId(int64_t menu_id);
  // Of several matches the highest menu id; id 0 when none.
  dto::MenuDetailResponse GetMenuByMenuNameAndParentId(std::string_view menu_name,
                                                       int64_t parent_id);
  bool MenuHasChildren(int64_t menu_id);

  // ["*:*:*"] for user 1; otherwise one entry per grant path to an enabled menu, duplicates and
  // empty strings kept, whatever the role's status.
  std::vector<std::string> GetPermsByUserId(int64_t user_id);
  // Enabled menus granted to the role, one per link row.
  std::vector<int64_t> GetMenuIdsByRoleId(int64_t role_id);
  // Every enabled menu as a selection node, by order_num then menu_id.
  std::vector<dto::SeleteTree> MenuSelect();
  // Enabled directories and pages the user reaches through enabled roles (all of them for user
  // 1), ordered by parent and order, without the reserved menu.
  std::vector<dto::MenuListResponse> GetMenuMCListByUserId(int64_t user_id);

 private:
  dal::Executor& db_;
};

// Nesting: the items whose parent is parent_id, in list order, each with its own children.
// Items not reachable from parent_id are left out; a cycle in the parents cannot loop.
std::vector<dto::SeleteTree> MenuSeleteToTree(const std::vector<dto::SeleteTree>& nodes,
                                              int64_t parent_id);
std::vector<dto::MenuListTreeResponse> MenusToTree(const std::vector<dto::MenuListResponse>& menus,
                                                   int64_t parent_id);

// The route records of a nested menu list.
std::vector<dto::MenuMetaTreeResponse> BuildRouterMenus(
    const std::vector<dto::MenuListTreeResponse>& menus);

// Route rules.
// A top-level page shown inside the client's frame.
bool IsMenuFrame(const dto::MenuListResponse& menu);
// A page of another site shown inside the client.
bool IsInnerLink(const dto::MenuListResponse& menu);
// A nested directory.
bool IsParentView(const dto::MenuListResponse& menu);
// The route name, else the path, with its first character upper-cased.
std::string GetRouteNameOrDefault(std::string_view route_name, std::string_view path);
std::string GetRouteName(const dto::MenuListResponse& menu);
std::string GetRoutePath(const dto::MenuListResponse& menu);
std::string GetComponent(const dto::MenuListResponse& menu);
// "http://www.a.b:8080/c" -> "a/b/8080/c".
std::string InnerLinkReplacePach(std::string_view path);

}  // namespace service
