// Menu administration over real HTTP: the list, the selection trees, the detail, creation,
// update and deletion with their refusals, and the gates of each route.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "framework/dal/gorm.h"
#include "support/api_test_support.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::CreateRole;
using testing_support::CreateUser;
using testing_support::MenuIdByPerms;
using testing_support::UniqueName;

constexpr const char* kPassword = "menu-test-pass";
// A seeded menu that is disabled: the list filtered by status 1 must show it, the selection trees
// and checked keys must not.
constexpr int64_t kReservedMenu = 102;

// Needs ordered_json, which keeps the members in the order of the text. Plain json sorts them by
// name, so the order on the wire would be lost.
std::vector<std::string> Keys(const ordered_json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Searches depth first and stops at the first match. Every node must have id and children, as
// operator[] on a const json cannot add a missing member; leaves therefore need their empty list.
bool TreeHoldsId(const json& nodes, int64_t id) {
  for (const auto& node : nodes)
    if (node["id"] == id || TreeHoldsId(node["children"], id)) return true;
  return false;
}

class MenuRoutes : public testing_support::AdminSuite {
 protected:
  // The id of the menu with this (unique) name, 0 when none.
  static int64_t IdByName(const std::string& name) {
    // MAX over no rows is NULL, which COALESCE turns into 0. When two menus share the name, the
    // higher id wins, and the creation test relies on that to find the later one. A failed query
    // also gives 0.
    auto id = dal::SelectInt(*dal::GormDb(),
                             "SELECT COALESCE(MAX(menu_id), 0) FROM sys_menu WHERE menu_name = ?",
                             dal::MakeArgs(name));
    return id.ok() ? *id : 0;
  }
};

TEST_F(MenuRoutes, ListIsOrderedByParentThenOrderAndFiltered) {
  ApiAnswer all = admin_->Get("/system/menu/list");
  ASSERT_EQ(all.code(), 200) << all.body;
  EXPECT_EQ(all.msg(), "成功");
  const json& rows = all.json["data"];
  // Enough rows to give the order check something to compare.
  ASSERT_GT(rows.size(), 10u);
  // Tuples compare from left to right: (0, 5, 1) comes before (1, 1, 100) because the parent
  // decides first. The order number comes next, and the id settles ties.
  auto key = [](const json& r) {
    return std::make_tuple(r["parentId"].get<int64_t>(), r["orderNum"].get<int64_t>(),
                           r["menuId"].get<int64_t>());
  };
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                             [&](const json& a, const json& b) { return key(a) < key(b); }));
  // Parsed a second time from the raw body, because the order of the members is gone in all.json.
  ordered_json first = ordered_json::parse(all.body)["data"][0];
  EXPECT_EQ(Keys(first), (std::vector<std::string>{"menuId", "menuName", "parentId", "orderNum",
                                                   "path", "component", "query", "routeName",
                                                   "isFrame", "isCache", "menuType", "visible",
                                                   "perms", "icon", "status", "createTime"}));

  ApiAnswer named = admin_->Get("/system/menu/list?menuName=%E6%97%A5%E5%BF%97");  // 日志
  ASSERT_EQ(named.code(), 200);
  // Without a row the loop below would check nothing and pass.
  ASSERT_FALSE(named.json["data"].empty());
  for (const auto& row : named.json["data"])
    EXPECT_NE(row["menuName"].get<std::string>().find("日志"), std::string::npos);

  ApiAnswer disabled = admin_->Get("/system/menu/list?status=1");
  ASSERT_EQ(disabled.code(), 200);
  bool saw_reserved = false;
  for (const auto& row : disabled.json["data"]) {
    EXPECT_EQ(row["status"], "1");
    saw_reserved = saw_reserved || row["menuId"] == kReservedMenu;
  }
  EXPECT_TRUE(saw_reserved);
}

TEST_F(MenuRoutes, SelectionTreesNestEnabledMenus) {
  ApiAnswer tree = admin_->Get("/system/menu/treeselect");
  ASSERT_EQ(tree.code(), 200) << tree.body;
  const json& nodes = tree.json["data"];
  ASSERT_FALSE(nodes.empty());
  // Other tests add top-level menus of their own meanwhile: find the seeded directory by id.
  const json* system_dir = nullptr;
  for (const json& node : nodes)
    if (node["id"] == 1) system_dir = &node;
  ASSERT_NE(system_dir, nullptr);
  EXPECT_EQ((*system_dir)["label"], "系统管理");
  // A node carries no parentId; the nesting alone tells where it belongs.
  EXPECT_FALSE(system_dir->contains("parentId"));
  EXPECT_TRUE(TreeHoldsId(nodes, 100));
  EXPECT_FALSE(TreeHoldsId(nodes, kReservedMenu)) << "disabled menus are left out";
  // A button is a leaf with an empty list.
  int64_t button = MenuIdByPerms("system:user:add");
  ASSERT_NE(button, 0);
  for (const auto& page : (*system_dir)["children"]) {
    if (page["id"] != 100) continue;
    for (const auto& leaf : page["children"]) {
      if (leaf["id"] == button) {
        // Comparing the text tells an empty list from null or a missing member.
        EXPECT_EQ(leaf["children"].dump(), "[]");
      }
    }
  }

  // Menu 100 is given twice and a disabled menu once, to see how repeated links and disabled menus
  // appear in checkedKeys.
  int64_t role = CreateRole(UniqueName("mt"), {1, 100, kReservedMenu, 100});
  ApiAnswer role_tree = admin_->Get("/system/menu/roleMenuTreeselect/" + std::to_string(role));
  ASSERT_EQ(role_tree.code(), 200) << role_tree.body;
  // Both routes give the same tree; the role affects the checked keys and not which menus are
  // offered.
  EXPECT_EQ(role_tree.json["menus"], nodes);
  std::vector<int64_t> checked = role_tree.json["checkedKeys"].get<std::vector<int64_t>>();
  // Sorted first, because the order of the keys is not part of what is tested.
  std::sort(checked.begin(), checked.end());
  EXPECT_EQ(checked, (std::vector<int64_t>{1, 100, 100})) << "one per link row, enabled only";

  // A role id that is no number is not an error; it answers like a role without menus.
  ApiAnswer no_role = admin_->Get("/system/menu/roleMenuTreeselect/abc");
  ASSERT_EQ(no_role.code(), 200);
  EXPECT_EQ(no_role.json["checkedKeys"].dump(), "[]");
}

TEST_F(MenuRoutes, DetailAnswersEmptyRecordForUnknownId) {
  ApiAnswer found = admin_->Get("/system/menu/100");
  ASSERT_EQ(found.code(), 200) << found.body;
  ordered_json data = ordered_json::parse(found.body)["data"];
  EXPECT_EQ(data["menuId"], 100);
  EXPECT_EQ(data["component"], "system/user/index");
  // The members are those of the list without createTime.
  EXPECT_EQ(Keys(data),
            (std::vector<std::string>{"menuId", "menuName", "parentId", "orderNum", "path",
                                      "component", "query", "routeName", "isFrame", "isCache",
                                      "menuType", "visible", "perms", "icon", "status"}));

  // An id that is no number and one without a row answer alike: code 200 and a record with menuId
  // 0. The deletion test uses this to see that a menu is gone.
  for (const char* id : {"abc", "999999999"}) {
    SCOPED_TRACE(id);
    ApiAnswer missing = admin_->Get(std::string("/system/menu/") + id);
    ASSERT_EQ(missing.code(), 200);
    EXPECT_EQ(missing.json["data"]["menuId"], 0);
    EXPECT_EQ(missing.json["data"]["menuName"], "");
  }
}

TEST_F(MenuRoutes, CreateUpdateDeleteKeepNamesUniqueUnderOneParent) {
  std::string name = UniqueName("菜单");
  // Contains name as its beginning, so the search of the operation log at the end covers both
  // menus.
  std::string other = name + "b";
  ApiAnswer created = admin_->PostJson("/system/menu", {{"menuName", name},
                                                        {"parentId", 0},
                                                        {"orderNum", 90},
                                                        {"menuType", "M"},
                                                        {"path", "p" + name}});
  ASSERT_EQ(created.code(), 200) << created.body;
  EXPECT_EQ(created.msg(), "成功");
  int64_t id = IdByName(name);
  ASSERT_NE(id, 0);

  // Defaults of an empty icon, visible and status; absent frame and cache flags are 0.
  json detail = admin_->Get("/system/menu/" + std::to_string(id)).json["data"];
  EXPECT_EQ(detail["icon"], "#");
  EXPECT_EQ(detail["visible"], "0");
  EXPECT_EQ(detail["status"], "0");
  EXPECT_EQ(detail["isFrame"], 0);
  EXPECT_EQ(detail["isCache"], 0);
  EXPECT_EQ(detail["orderNum"], 90);

  // The name is taken under parent 0, so a second menu there is refused although its other fields
  // differ.
  ApiAnswer again = admin_->PostJson("/system/menu", {{"menuName", name}, {"parentId", 0}});
  EXPECT_EQ(again.code(), 500);
  EXPECT_EQ(again.msg(), "新增菜单" + name + "失败，菜单名称已存在");

  ASSERT_EQ(
      admin_->PostJson("/system/menu", {{"menuName", name}, {"parentId", id}, {"menuType", "C"}})
          .code(),
      200)
      << "the same name under another parent is allowed";
  // Two menus now have this name. IdByName returns the higher id, that of the new child, and the
  // next assertion makes sure it is not the parent's.
  int64_t child = IdByName(name);
  ASSERT_NE(child, id);
  ASSERT_EQ(admin_->PostJson("/system/menu", {{"menuName", other}, {"parentId", 0}}).code(), 200);

  // The name stays the same, so the uniqueness check must not count the menu being updated as a
  // clash with itself.
  ApiAnswer kept = admin_->PutJson("/system/menu", {{"menuId", id},
                                                    {"menuName", name},
                                                    {"parentId", 0},
                                                    {"orderNum", 91},
                                                    {"menuType", "M"},
                                                    {"path", "q"},
                                                    {"icon", ""},
                                                    {"visible", ""},
                                                    {"status", "0"},
                                                    {"isFrame", 1}});
  ASSERT_EQ(kept.code(), 200) << kept.body;
  detail = admin_->Get("/system/menu/" + std::to_string(id)).json["data"];
  EXPECT_EQ(detail["orderNum"], 91);
  EXPECT_EQ(detail["path"], "q");
  // Creation turned an empty icon into "#"; an update applies no such default and clears it.
  EXPECT_EQ(detail["icon"], "") << "an update stores texts exactly as sent";
  EXPECT_EQ(detail["visible"], "");
  EXPECT_EQ(detail["isFrame"], 1);

  // other already exists under parent 0, so renaming the first menu to it has to be refused.
  ApiAnswer clash =
      admin_->PutJson("/system/menu", {{"menuId", id}, {"menuName", other}, {"parentId", 0}});
  EXPECT_EQ(clash.code(), 500);
  EXPECT_EQ(clash.msg(), "修改菜单" + other + "失败，菜单名称已存在");

  ApiAnswer nobody = admin_->PutJson(
      "/system/menu", {{"menuId", 999999999}, {"menuName", UniqueName("x")}, {"parentId", 0}});
  EXPECT_EQ(nobody.code(), 200) << "an id without a row changes nothing and succeeds";

  // The first menu still has its child and must stay. An id that is no number gets the same
  // refusal.
  for (const std::string& target : {std::to_string(id), std::string("abc")}) {
    SCOPED_TRACE(target);
    ApiAnswer refused = admin_->Delete("/system/menu/" + target);
    EXPECT_EQ(refused.code(), 500);
    EXPECT_EQ(refused.msg(), "存在子菜单，不允许删除");
  }
  // The child goes first, as its parent cannot be deleted before it. The three ids are looked up
  // before the loop starts, while the menus still exist.
  for (int64_t gone : {child, id, IdByName(other)}) {
    ApiAnswer deleted = admin_->Delete("/system/menu/" + std::to_string(gone));
    EXPECT_EQ(deleted.code(), 200) << deleted.body;
    EXPECT_EQ(admin_->Get("/system/menu/" + std::to_string(gone)).json["data"]["menuId"], 0);
  }
  // Like the update, deleting an id without a row succeeds.
  EXPECT_EQ(admin_->Delete("/system/menu/999999999").code(), 200);

  auto logged =
      dal::SelectInt(*dal::GormDb(), "SELECT COUNT(*) FROM sys_oper_log WHERE title LIKE ?",
                     dal::MakeArgs("%" + name + "%"));
  ASSERT_TRUE(logged.ok()) << logged.error();
  EXPECT_EQ(*logged, 0) << "menu changes write no operation-log row";
}

// These go out through Send as raw text, since PostJson would always produce valid JSON. A number
// in quotes such as "7" is refused too: digits in a string are not converted.
TEST_F(MenuRoutes, UnreadableBodiesAreRefusedWithTheReadingError) {
  struct Case {
    const char* what;
    const char* method;
    std::string body;
  } cases[] = {
      {"create, not JSON", "POST", "{menu"},
      {"create, wrong kind", "POST", R"({"menuName":"x","parentId":"one"})"},
      {"update, empty body", "PUT", ""},
      {"update, wrong kind", "PUT", R"({"menuId":"7"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ApiAnswer answer = admin_->Send(c.method, "/system/menu", c.body, "application/json");
    EXPECT_EQ(answer.code(), 500);
    // The reading error has no fixed text here; it must be there and differ from the success
    // message.
    EXPECT_FALSE(answer.msg().empty());
    EXPECT_NE(answer.msg(), "成功");
  }
}

TEST_F(MenuRoutes, EachRouteNeedsItsPermission) {
  int64_t list_only = CreateRole(UniqueName("mg"), {MenuIdByPerms("system:menu:list")});
  // A disabled role's grant passes no gate.
  int64_t off = CreateRole(
      UniqueName("mo"), {MenuIdByPerms("system:menu:add"), MenuIdByPerms("system:role:add")}, "1");
  ApiClient user;
  // The user holds both roles, so what gets through must come from the enabled one.
  ASSERT_FALSE(testing_support::SignInNewUser(user, "mg", kPassword, {list_only, off}).empty());

  EXPECT_EQ(user.Get("/system/menu/list").code(), 200);
  const std::vector<testing_support::RouteCall> refused = {
      {"GET", "/system/menu/treeselect"},
      {"GET", "/system/menu/roleMenuTreeselect/1"},
      {"GET", "/system/menu/100"},
      {"POST", "/system/menu", R"({"menuName":"never"})"},
      {"PUT", "/system/menu", R"({"menuId":100})"},
      {"DELETE", "/system/menu/100"},
  };
  testing_support::ExpectRoutesRefused(user, refused);
  // The code alone would not show whether the refused creation still stored its menu.
  EXPECT_EQ(IdByName("never"), 0);

  // The same system:role:add permission, now from an enabled role, opens the selection tree. So
  // the refusal above was due to the disabled role and not to the wrong permission.
  int64_t picker = CreateRole(UniqueName("mp"), {MenuIdByPerms("system:role:add")});
  std::string picker_name = UniqueName("mp");
  CreateUser(picker_name, kPassword, {picker});
  ApiClient role_editor;
  ASSERT_FALSE(role_editor.Login(picker_name, kPassword).empty());
  EXPECT_EQ(role_editor.Get("/system/menu/treeselect").code(), 200);
}

}  // namespace
