/*
 * Stores menus in sys_menu and turns its flat rows into trees and front-end routes. The flat list
 * from GetMenuMCListByUserId has the form MenusToTree nests by parent_id, and BuildRouterMenus
 * maps that tree to routes, choosing name, path and component from a menu's level, type and
 * is_frame. MenuSelect and MenuSeleteToTree are the shorter pair for id and label trees. The SQL
 * sorts the rows and nesting keeps list order, so sibling order is decided in the queries. Reads
 * turn a failure into an empty or default result, while the create, update and delete bodies
 * return it as a status.
 */
#include "app/service/system/menu_service.h"

#include <locale.h>
#include <wctype.h>

#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/model/system/record_defaults.h"
#include "app/model/system/sys_menu.h"
#include "framework/dal/crud.h"
#include "framework/dal/query.h"
#include "framework/datetime/datetime.h"

namespace service {
namespace {

// Values compared with menu_type. kMenuCondition spells the same two codes inside its SQL text, so
// a change here has to be made there too.
constexpr std::string_view kTypeDirectory = "M";
constexpr std::string_view kTypePage = "C";

// Decodes the UTF-8 character at the start of text; length 0 when the bytes are not one.
std::pair<char32_t, size_t> DecodeFirst(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  if (text.empty()) return {0, 0};
  unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  // Refuses a stray continuation byte (0x80 to 0xBF, length 0), a lead of 0xF8 or above, and a
  // character cut off by the end of text. The size test also keeps the loop below from reading
  // past the end.
  if (length == 0 || length > 4 || text.size() < length || lead >= 0xF8) return {0, 0};
  // The mask keeps the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. For C3 A9, 0xC3 gives 3, and 3 << 6 joined with 0x29 gives 0xE9.
  char32_t code = lead & (0x3F >> (length - 1));
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0, 0};
    code = (code << 6) | (byte(i) & 0x3F);
  }
  return {code, length};
}

// The inverse of DecodeFirst: the code's size picks one to four bytes, the lead carries the top
// bits and each later byte six more. 0xC9 becomes 0xC0 | 3 and 0x80 | 9, that is C3 89.
std::string Encode(char32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

// The process locale may be "C", whose case tables know only ASCII; C.UTF-8 knows Unicode.
char32_t ToUpper(char32_t code) {
  // Made once on first use and kept for the life of the process. When the system has no such
  // locale the handle is null, and characters beyond ASCII are returned unchanged.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (code < 0x80) return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
  if (utf8 == static_cast<locale_t>(0)) return code;
  return static_cast<char32_t>(towupper_l(static_cast<wint_t>(code), utf8));
}

// Changes only the first character, which may take several bytes, and copies the rest: "user"
// becomes "User". Empty text, or text that starts with invalid UTF-8, comes back as it was.
std::string UpperFirst(std::string_view text) {
  auto [code, length] = DecodeFirst(text);
  if (length == 0) return std::string(text);
  return Encode(ToUpper(code)) + std::string(text.substr(length));
}

// The search resumes after the inserted text, so a replacement that contains from is not replaced
// again. from must not be empty, since an empty pattern matches at any position and the loop would
// not end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
}

// Children lists by parent id, each in list order.
template <class T>
std::unordered_map<int64_t, std::vector<const T*>> IndexByParent(const std::vector<T>& items) {
  // The lists hold pointers into items, so that vector must stay alive and unchanged while the
  // index is in use.
  std::unordered_map<int64_t, std::vector<const T*>> by_parent;
  for (const T& item : items) by_parent[item.parent_id].push_back(&item);
  return by_parent;
}

// Builds the subtree below parent_id. A node whose id is already an ancestor's (a menu that is
// its own ancestor, or one with id 0 below the root 0) gets no children, so nothing loops and
// no node is nested twice.
template <class Node, class Item, class Make>
std::vector<Node> Nest(const std::unordered_map<int64_t, std::vector<const Item*>>& by_parent,
                       int64_t parent_id, int64_t (*id_of)(const Item&),
                       std::unordered_set<int64_t>& ancestors, Make&& make) {
  // Only items reachable from parent_id are returned. An item whose parent is absent from the
  // list, for example because a query filtered the parent out, is left out together with
  // everything below it.
  std::vector<Node> out;
  auto it = by_parent.find(parent_id);
  if (it == by_parent.end()) return out;
  for (const Item* item : it->second) {
    Node node = make(*item);
    int64_t id = id_of(*item);
    // The set holds just the path from the root to this node, which is why the id is erased after
    // the recursion. With 5 below 7 and 7 below 5, starting at 5 gives 7, then 5 again without
    // children, since 5 is already in the set.
    if (ancestors.insert(id).second) {
      node.children = Nest<Node>(by_parent, id, id_of, ancestors, make);
      ancestors.erase(id);
    }
    out.push_back(std::move(node));
  }
  return out;
}

// A non-empty link is passed only for the embedded page of a top-level inner link; the other
// callers pass "".
dto::MenuMetaResponse Meta(const dto::MenuListResponse& menu, bool no_cache, std::string link) {
  return dto::MenuMetaResponse{
      .title = menu.menu_name, .icon = menu.icon, .link = std::move(link), .no_cache = no_cache};
}

// Fills the fields common to all routes first, then handles three shapes: a directory with
// children, a top-level page, and a top-level inner link. The last two need a child route made up
// here, because the outer route serves only as the layout around it.
dto::MenuMetaTreeResponse BuildRouter(const dto::MenuListTreeResponse& menu) {
  dto::MenuMetaTreeResponse router;
  router.name = GetRouteName(menu);
  router.path = GetRoutePath(menu);
  router.component = GetComponent(menu);
  router.hidden = menu.visible == "1";
  router.meta = Meta(menu, menu.is_cache == 1, "");
  router.menu_name = menu.menu_name;
  router.parent_id = menu.parent_id;
  router.menu_type = menu.menu_type;
  router.is_frame = menu.is_frame;
  router.route_name = menu.route_name;

  if (!menu.children.empty() && menu.menu_type == kTypeDirectory) {
    router.always_show = true;
    router.redirect = "noRedirect";
    // Recurses through BuildRouterMenus. The depth is bounded by the input tree, in which Nest has
    // already cut cycles.
    router.children = BuildRouterMenus(menu.children);
  } else if (IsMenuFrame(menu)) {
    // The outer route has path "/", an empty name and component "Layout", so the page's own name,
    // path, component and query go to this single child.
    dto::MenuMetaTreeResponse page;
    page.name = GetRouteNameOrDefault(menu.route_name, menu.path);
    page.path = menu.path;
    page.component = menu.component;
    page.meta = Meta(menu, menu.is_cache == 1, "");
    page.query = menu.query;
    router.children = std::vector<dto::MenuMetaTreeResponse>{std::move(page)};
  } else if (menu.parent_id == 0 && IsInnerLink(menu)) {
    // Reached by an inner link that is not a page, such as a directory without children, since
    // IsMenuFrame takes top-level pages first. The path set earlier would be "/" plus the whole
    // address for a directory, so it is overwritten. The child gets the rewritten path, and the
    // real address travels in its meta link.
    router.meta = Meta(menu, false, "");
    router.path = "/";
    dto::MenuMetaTreeResponse link;
    link.name = GetRouteNameOrDefault(menu.route_name, menu.path);
    link.path = InnerLinkReplacePach(menu.path);
    link.component = "InnerLink";
    link.meta = Meta(menu, false, menu.path);
    router.children = std::vector<dto::MenuMetaTreeResponse>{std::move(link)};
  }
  return router;
}

struct PermsRow {
  std::string perms;
};
// Boost.Describe sees only the members listed here, so a field added to the struct must be added
// to this list as well.
BOOST_DESCRIBE_STRUCT(PermsRow, (), (perms))

struct MenuIdRow {
  int64_t menu_id = 0;
};
BOOST_DESCRIBE_STRUCT(MenuIdRow, (), (menu_id))

template <class T>
std::vector<T> RowsOrEmpty(common::Result<std::vector<T>> rows) {
  // Callers cannot tell a failed read from one that found nothing. The result is taken by value so
  // that its rows can be moved out.
  return rows.ok() ? std::move(*rows) : std::vector<T>{};
}

// The select list of a record read from sys_menu under the alias m, made once per record.
template <class T>
const std::string& MenuColumns() {
  // The "m." prefix keeps names such as menu_id unambiguous once sys_role_menu is joined, so
  // queries using this list must give sys_menu the alias m.
  static const std::string columns = record::ColumnList<T>("m.");
  return columns;
}

// Enabled directories and pages only; menus of other types are left out of the navigation.
constexpr std::string_view kMenuCondition = "m.status = '0' AND m.menu_type IN ('M', 'C')";

}  // namespace

common::Status MenuService::CreateMenu(const dto::SaveMenu& menu) {
  model::SysMenu row = menu;
  // An id sent with the request is discarded, so creating cannot be aimed at a chosen id.
  row.menu_id = 0;
  auto inserted = model::InsertWithDefaults(db_, row);
  if (!inserted.ok()) return std::move(inserted).TakeError();
  return common::Ok();
}

common::Status MenuService::UpdateMenu(const dto::SaveMenu& menu) {
  // Only the columns named here are written, so a new editable field must be added to this list.
  // menu_id is absent because it selects the row. If the columns cannot be picked, no update is
  // sent.
  auto columns =
      dal::PickColumns(menu, {"menu_name", "parent_id", "order_num", "path", "component", "query",
                              "route_name", "is_frame", "is_cache", "menu_type", "visible", "perms",
                              "icon", "status", "update_by", "remark"});
  if (!columns.ok()) return std::move(columns).TakeError();
  auto updated = model::UpdateColumnsWithTime<model::SysMenu>(
      db_, std::move(*columns), "menu_id = ?", dal::MakeArgs(menu.menu_id));
  if (!updated.ok()) return std::move(updated).TakeError();
  return common::Ok();
}

// Removes the one row and looks at neither child menus nor sys_role_menu. A caller that wants to
// keep parents with children has to ask MenuHasChildren first.
common::Status MenuService::DeleteMenu(int64_t menu_id) {
  auto deleted = dal::DeleteByKey<model::SysMenu>(db_, menu_id);
  if (!deleted.ok()) return std::move(deleted).TakeError();
  return common::Ok();
}

std::vector<dto::MenuListResponse> MenuService::GetMenuList(std::string_view menu_name,
                                                            std::string_view status) {
  dal::Query<dto::MenuListResponse> query(db_);
  query.Table("sys_menu m").Select(MenuColumns<dto::MenuListResponse>());
  if (!menu_name.empty())
    query.Where("m.menu_name LIKE ?", dal::MakeArgs("%" + std::string(menu_name) + "%"));
  if (!status.empty()) query.Where("m.status = ?", dal::MakeArgs(std::string(status)));
  // Puts siblings next to each other in display order, with menu_id settling equal order_num
  // values so that the order is the same on each read.
  query.Order("m.parent_id, m.order_num, m.menu_id");
  return RowsOrEmpty(query.Find());
}

dto::MenuDetailResponse MenuService::GetMenuByMenuId(int64_t menu_id) {
  dal::Query<dto::MenuDetailResponse> query(db_);
  query.Table("sys_menu m")
      .Select(MenuColumns<dto::MenuDetailResponse>())
      .Where("m.menu_id = ?", dal::MakeArgs(menu_id));
  auto row = query.First();
  return row.ok() ? std::move(*row) : dto::MenuDetailResponse{};
}

dto::MenuDetailResponse MenuService::GetMenuByMenuNameAndParentId(std::string_view menu_name,
                                                                  int64_t parent_id) {
  dal::Query<dto::MenuDetailResponse> query(db_);
  query.Table("sys_menu m")
      .Select(MenuColumns<dto::MenuDetailResponse>())
      .Where("m.menu_name = ? AND m.parent_id = ?",
             dal::MakeArgs(std::string(menu_name), parent_id))
      .Order("m.menu_id DESC");
  auto row = query.First();
  return row.ok() ? std::move(*row) : dto::MenuDetailResponse{};
}

// Counts direct children in any status, disabled ones included. The answer is also false when the
// count itself fails.
bool MenuService::MenuHasChildren(int64_t menu_id) {
  auto count = dal::SelectInt(db_, "SELECT COUNT(*) FROM sys_menu WHERE parent_id = ?",
                              dal::MakeArgs(menu_id));
  return count.ok() && *count > 0;
}

std::vector<std::string> MenuService::GetPermsByUserId(int64_t user_id) {
  // User 1 is answered without a query, with this single entry in place of a list;
  // GetMenuMCListByUserId also treats that id apart.
  if (user_id == 1) return {"*:*:*"};
  static constexpr std::string_view kSql =
      "SELECT m.perms FROM sys_user_role ur"
      " JOIN sys_role r ON r.role_id = ur.role_id"
      " JOIN sys_role_menu rm ON rm.role_id = ur.role_id"
      " JOIN sys_menu m ON m.menu_id = rm.menu_id"
      " WHERE ur.user_id = ? AND m.status = '0'";
  std::vector<std::string> perms;
  for (auto& row : RowsOrEmpty(dal::Select<PermsRow>(db_, kSql, dal::MakeArgs(user_id))))
    perms.push_back(std::move(row.perms));
  return perms;
}

// The join with sys_menu is there for the status test: a disabled menu still linked to the role is
// not returned.
std::vector<int64_t> MenuService::GetMenuIdsByRoleId(int64_t role_id) {
  static constexpr std::string_view kSql =
      "SELECT rm.menu_id FROM sys_role_menu rm JOIN sys_menu m ON m.menu_id = rm.menu_id"
      " WHERE rm.role_id = ? AND m.status = '0'";
  std::vector<int64_t> ids;
  for (const auto& row : RowsOrEmpty(dal::Select<MenuIdRow>(db_, kSql, dal::MakeArgs(role_id))))
    ids.push_back(row.menu_id);
  return ids;
}

// Returns flat rows whose aliases match the fields of SeleteTree; MenuSeleteToTree does the
// nesting. Sorting by order_num across all parents is enough, because grouping by parent keeps the
// relative order of siblings.
std::vector<dto::SeleteTree> MenuService::MenuSelect() {
  static constexpr std::string_view kSql =
      "SELECT menu_id AS id, menu_name AS label, parent_id FROM sys_menu WHERE status = '0'"
      " ORDER BY order_num, menu_id";
  return RowsOrEmpty(dal::Select<dto::SeleteTree>(db_, kSql, {}));
}

std::vector<dto::MenuListResponse> MenuService::GetMenuMCListByUserId(int64_t user_id) {
  dal::Query<dto::MenuListResponse> query(db_);
  // DISTINCT is needed because the joins yield a menu once per role that grants it: with two such
  // roles it would otherwise appear twice in the tree.
  query.Table("sys_menu m").Select("DISTINCT " + MenuColumns<dto::MenuListResponse>());
  // User 1 skips the joins and so gets the enabled directories and pages without any role grant.
  if (user_id != 1) {
    query.Join("JOIN sys_role_menu rm ON rm.menu_id = m.menu_id")
        .Join("JOIN sys_user_role ur ON ur.role_id = rm.role_id")
        .Join("JOIN sys_role r ON r.role_id = ur.role_id AND r.status = '0'")
        .Where("ur.user_id = ?", dal::MakeArgs(user_id));
  }
  query.Where(kMenuCondition).Order("m.parent_id, m.order_num, m.menu_id");
  std::vector<dto::MenuListResponse> menus = RowsOrEmpty(query.Find());
  // Applied after the query, so the reserved menu is dropped for user 1 as well.
  std::erase_if(menus, [](const auto& m) { return m.menu_id == kReservedMenuId; });
  return menus;
}

std::vector<dto::SeleteTree> MenuSeleteToTree(const std::vector<dto::SeleteTree>& nodes,
                                              int64_t parent_id) {
  auto by_parent = IndexByParent(nodes);
  // Starting with the root's own id in the set stops an item with that id from being expanded
  // again below it.
  std::unordered_set<int64_t> ancestors = {parent_id};
  // The unary plus turns the lambda into the plain function pointer that Nest expects; template
  // deduction would not make that conversion by itself.
  return Nest<dto::SeleteTree>(
      by_parent, parent_id, +[](const dto::SeleteTree& n) { return n.id; }, ancestors,
      [](const dto::SeleteTree& n) {
        return dto::SeleteTree{
            .id = n.id, .label = n.label, .children = {}, .parent_id = n.parent_id};
      });
}

std::vector<dto::MenuListTreeResponse> MenusToTree(const std::vector<dto::MenuListResponse>& menus,
                                                   int64_t parent_id) {
  auto by_parent = IndexByParent(menus);
  std::unordered_set<int64_t> ancestors = {parent_id};
  return Nest<dto::MenuListTreeResponse>(
      by_parent, parent_id, +[](const dto::MenuListResponse& m) { return m.menu_id; }, ancestors,
      [](const dto::MenuListResponse& m) {
        dto::MenuListTreeResponse node;
        // Copies the list fields through the base class in one assignment, so fields added to
        // MenuListResponse follow without a change here. Nest fills the children afterwards.
        static_cast<dto::MenuListResponse&>(node) = m;
        return node;
      });
}

std::vector<dto::MenuMetaTreeResponse> BuildRouterMenus(
    const std::vector<dto::MenuListTreeResponse>& menus) {
  std::vector<dto::MenuMetaTreeResponse> routers;
  routers.reserve(menus.size());
  for (const auto& menu : menus) routers.push_back(BuildRouter(menu));
  return routers;
}

// A top-level page with is_frame 1. It has no directory around it to supply the layout, so
// BuildRouter wraps it in a route of its own.
bool IsMenuFrame(const dto::MenuListResponse& menu) {
  return menu.parent_id == 0 && menu.menu_type == kTypePage && menu.is_frame == 1;
}

// A menu whose path is a web address but which is shown inside the application. The test looks
// only at the "http" prefix, which covers both schemes.
bool IsInnerLink(const dto::MenuListResponse& menu) {
  return menu.is_frame == 1 && menu.path.starts_with("http");
}

bool IsParentView(const dto::MenuListResponse& menu) {
  return menu.parent_id != 0 && menu.menu_type == kTypeDirectory;
}

std::string GetRouteNameOrDefault(std::string_view route_name, std::string_view path) {
  return UpperFirst(route_name.empty() ? path : route_name);
}

std::string GetRouteName(const dto::MenuListResponse& menu) {
  // The child page made in BuildRouter carries the name; giving it to the wrapper too would leave
  // two routes with the same name.
  if (IsMenuFrame(menu)) return "";
  return GetRouteNameOrDefault(menu.route_name, menu.path);
}

// A nested inner link keeps its address: the route tree gives it no meta link, so a rewritten
// path would open an empty embedded page, while an address path opens in a new browser tab.
std::string GetRoutePath(const dto::MenuListResponse& menu) {
  // A top-level directory gets a rooted path, "system" becoming "/system", while nested paths stay
  // relative to their parent.
  if (menu.parent_id == 0 && menu.menu_type == kTypeDirectory && menu.is_frame == 1)
    return "/" + menu.path;
  if (IsMenuFrame(menu)) return "/";
  return menu.path;
}

std::string GetComponent(const dto::MenuListResponse& menu) {
  // A page that BuildRouter wraps falls through to "Layout" even when it has a component, since
  // that component belongs to the child route.
  if (!menu.component.empty() && !IsMenuFrame(menu)) return menu.component;
  // Tested before IsParentView because a nested directory can satisfy both, and its address should
  // then win. A top-level inner link without a component ends at "Layout", its embedded page being
  // the child.
  if (menu.component.empty() && menu.parent_id != 0 && IsInnerLink(menu)) return "InnerLink";
  if (menu.component.empty() && IsParentView(menu)) return "ParentView";
  return "Layout";
}

std::string InnerLinkReplacePach(std::string_view path) {
  std::string out(path);
  ReplaceAll(out, "http://", "");
  ReplaceAll(out, "https://", "");
  ReplaceAll(out, "www.", "");
  ReplaceAll(out, ".", "/");
  ReplaceAll(out, ":", "/");
  return out;
}

}  // namespace service
