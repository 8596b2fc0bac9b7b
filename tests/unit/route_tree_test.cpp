// Route rules and tree builders of the menu table, without a database.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/service/system/menu_service.h"
#include "framework/record/record.h"

namespace {

using dto::MenuListResponse;
using dto::MenuListTreeResponse;
using dto::MenuMetaTreeResponse;
using nlohmann::ordered_json;

// Builds a visible, enabled menu row whose name and icon carry its id, so expected texts can be
// traced back to the row. The default 1 for is_frame means a page shown inside the application;
// the tests pass 0 for one outside it.
MenuListResponse Menu(int64_t id, int64_t parent, std::string type, std::string path,
                      std::string component = "", int64_t is_frame = 1) {
  MenuListResponse m;
  m.menu_id = id;
  m.parent_id = parent;
  m.menu_name = "menu" + std::to_string(id);
  m.menu_type = std::move(type);
  m.path = std::move(path);
  m.component = std::move(component);
  m.is_frame = is_frame;
  m.icon = "icon" + std::to_string(id);
  m.visible = "0";
  m.status = "0";
  return m;
}

// Runs the same two steps for every route test: rows to a tree below parent 0, then the tree to
// route records.
ordered_json RouteJson(const std::vector<MenuListResponse>& menus) {
  return record::ToJson(service::BuildRouterMenus(service::MenusToTree(menus, 0)));
}

// A given route name wins over the path, and only the first character changes. Characters without
// a single upper-case form, such as ß, digits and Chinese characters, stay as they are.
TEST(RouteName, FirstCharacterIsUpperCasedByUnicodeRules) {
  struct Case {
    const char* route_name;
    const char* path;
    const char* expected;
  } cases[] = {
      {"", "user", "User"},         {"myPage", "user", "MyPage"}, {"", "", ""},
      {"", "用户管理", "用户管理"}, {"", "élan", "Élan"},         {"", "ßx", "ßx"},
      {"", "дом", "Дом"},           {"Done", "x", "Done"},        {"", "9lives", "9lives"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.route_name) + "|" + c.path);
    EXPECT_EQ(service::GetRouteNameOrDefault(c.route_name, c.path), c.expected);
  }
}

// All three conditions are needed for the empty name: a page, at the top level, inside the
// application. Changing the frame flag or the parent brings the name back.
TEST(RouteName, TopLevelFramePageHasNoName) {
  EXPECT_EQ(service::GetRouteName(Menu(1, 0, "C", "index", "index")), "");
  EXPECT_EQ(service::GetRouteName(Menu(1, 0, "C", "index", "index", 0)), "Index");
  EXPECT_EQ(service::GetRouteName(Menu(1, 5, "C", "index", "index")), "Index");
}

TEST(InnerLinkReplacePach, StripsSchemesAndWwwThenTurnsSeparatorsIntoSlashes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"http://www.a.b:8080/c", "a/b/8080/c"},
      {"https://example.com/x", "example/com/x"},
      {"a.b:8080/c", "a/b/8080/c"},
      {"index", "index"},
      {"", ""},
      {"http://http://x", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(service::InnerLinkReplacePach(c.in), c.out);
  }
}

// A top-level directory inside the application gets a leading slash, and a top-level page there
// gets just a slash, as it becomes a frame around itself. Nested rows keep their path unchanged.
// Without a component of its own, a row falls back to InnerLink for a web address shown inside,
// ParentView for a nested directory, and Layout otherwise.
TEST(RouteRules, ComponentAndPathFollowTypeParentAndFrameFlag) {
  struct Case {
    const char* what;
    MenuListResponse menu;
    const char* component;
    const char* path;
  } cases[] = {
      {"top-level directory", Menu(1, 0, "M", "system"), "Layout", "/system"},
      {"top-level external directory", Menu(1, 0, "M", "system", "", 0), "Layout", "system"},
      {"nested directory", Menu(2, 1, "M", "log"), "ParentView", "log"},
      {"nested directory with component", Menu(2, 1, "M", "log", "x/index"), "x/index", "log"},
      {"nested page", Menu(3, 1, "C", "user", "system/user/index"), "system/user/index", "user"},
      {"top-level frame page", Menu(4, 0, "C", "index", "index"), "Layout", "/"},
      {"top-level page outside the frame", Menu(4, 0, "C", "index", "index", 0), "index", "index"},
      {"nested inner link", Menu(5, 1, "C", "http://a.b/c"), "InnerLink", "http://a.b/c"},
      {"nested external link", Menu(5, 1, "C", "http://a.b/c", "", 0), "Layout", "http://a.b/c"},
      {"nested page without component", Menu(6, 1, "C", "empty"), "Layout", "empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(service::GetComponent(c.menu), c.component);
    EXPECT_EQ(service::GetRoutePath(c.menu), c.path);
  }
}

TEST(RouteRules, Predicates) {
  EXPECT_TRUE(service::IsMenuFrame(Menu(1, 0, "C", "x")));
  EXPECT_FALSE(service::IsMenuFrame(Menu(1, 0, "M", "x")));
  EXPECT_FALSE(service::IsMenuFrame(Menu(1, 0, "c", "x")));
  EXPECT_TRUE(service::IsInnerLink(Menu(1, 3, "C", "https://x")));
  EXPECT_FALSE(service::IsInnerLink(Menu(1, 3, "C", "HTTP://x")));
  EXPECT_FALSE(service::IsInnerLink(Menu(1, 3, "C", "https://x", "", 0)));
  EXPECT_TRUE(service::IsParentView(Menu(1, 3, "M", "x")));
  EXPECT_FALSE(service::IsParentView(Menu(1, 0, "M", "x")));
}

TEST(BuildRouterMenus, RecordKeysComeInFixedOrder) {
  ordered_json tree = RouteJson({Menu(1, 0, "M", "system"), Menu(2, 1, "C", "user", "u/index")});
  ASSERT_EQ(tree.size(), 1u);
  // ordered_json keeps the order of insertion, so walking over it shows the order in which the
  // keys are written out.
  std::vector<std::string> keys;
  for (auto it = tree[0].begin(); it != tree[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "path", "redirect", "component", "hidden",
                                            "alwaysShow", "meta", "children", "query"}));
  std::vector<std::string> meta_keys;
  for (auto it = tree[0]["meta"].begin(); it != tree[0]["meta"].end(); ++it)
    meta_keys.push_back(it.key());
  EXPECT_EQ(meta_keys, (std::vector<std::string>{"title", "icon", "link", "noCache"}));
}

// A directory with pages below it gets alwaysShow and the noRedirect mark. The page's is_cache of
// 1 turns into noCache true, and its visible of "1" turns into hidden true.
TEST(BuildRouterMenus, TopLevelDirectoryNestsItsPages) {
  auto page = Menu(2, 1, "C", "user", "system/user/index");
  page.is_cache = 1;
  page.visible = "1";
  ordered_json tree = RouteJson({Menu(1, 0, "M", "system"), page});
  EXPECT_EQ(tree, ordered_json::parse(R"([{
    "name": "System", "path": "/system", "redirect": "noRedirect", "component": "Layout",
    "hidden": false, "alwaysShow": true,
    "meta": {"title": "menu1", "icon": "icon1", "link": "", "noCache": false},
    "children": [{
      "name": "User", "path": "user", "redirect": "", "component": "system/user/index",
      "hidden": true, "alwaysShow": false,
      "meta": {"title": "menu2", "icon": "icon2", "link": "", "noCache": true},
      "children": null, "query": ""}],
    "query": ""}])"));
}

// One row gives two records: a nameless frame at / and the page itself as its only child. The
// query goes to the child alone, while the title, icon and cache flag appear in both.
TEST(BuildRouterMenus, TopLevelPageBecomesFrameHoldingThePage) {
  auto page = Menu(7, 0, "C", "index", "index");
  page.query = R"({"a":1})";
  page.is_cache = 1;
  ordered_json tree = RouteJson({page});
  EXPECT_EQ(tree, ordered_json::parse(R"([{
    "name": "", "path": "/", "redirect": "", "component": "Layout",
    "hidden": false, "alwaysShow": false,
    "meta": {"title": "menu7", "icon": "icon7", "link": "", "noCache": true},
    "children": [{
      "name": "Index", "path": "index", "redirect": "", "component": "index",
      "hidden": false, "alwaysShow": false,
      "meta": {"title": "menu7", "icon": "icon7", "link": "", "noCache": true},
      "children": null, "query": "{\"a\":1}"}],
    "query": ""}])"));
}

// The outer record is a frame at /, and its child takes the path rewritten by InnerLinkReplacePach
// and carries the full address in meta.link. The row's is_cache is 1, yet noCache is false in both
// records: the cache flag is not taken over for links.
TEST(BuildRouterMenus, TopLevelInnerLinkHoldsRewrittenChildWithLink) {
  auto link = Menu(8, 0, "M", "https://www.example.com:8443/doc");
  link.is_cache = 1;
  ordered_json tree = RouteJson({link});
  EXPECT_EQ(tree, ordered_json::parse(R"([{
    "name": "Https://www.example.com:8443/doc", "path": "/", "redirect": "",
    "component": "Layout", "hidden": false, "alwaysShow": false,
    "meta": {"title": "menu8", "icon": "icon8", "link": "", "noCache": false},
    "children": [{
      "name": "Https://www.example.com:8443/doc", "path": "example/com/8443/doc",
      "redirect": "", "component": "InnerLink", "hidden": false, "alwaysShow": false,
      "meta": {"title": "menu8", "icon": "icon8", "link": "https://www.example.com:8443/doc",
               "noCache": false},
      "children": null, "query": ""}],
    "query": ""}])"));
}

TEST(BuildRouterMenus, NestedDirectoryIsParentViewAndPagesKeepNoChildren) {
  // 3 is a page with a button-like child page below it: pages never nest in the route tree.
  ordered_json tree = RouteJson({Menu(1, 0, "M", "system"), Menu(2, 1, "M", "log"),
                                 Menu(3, 2, "C", "operlog", "system/operlog/index"),
                                 Menu(4, 3, "C", "deeper", "x/index")});
  ASSERT_EQ(tree.size(), 1u);
  const auto& log = tree[0]["children"][0];
  EXPECT_EQ(log["component"], "ParentView");
  EXPECT_EQ(log["path"], "log");
  EXPECT_EQ(log["alwaysShow"], true);
  EXPECT_EQ(log["redirect"], "noRedirect");
  const auto& page = log["children"][0];
  EXPECT_EQ(page["name"], "Operlog");
  // Menu 4 hangs below this page in the menu tree but must not appear among the routes.
  EXPECT_TRUE(page["children"].is_null());
}

// Both alwaysShow and noRedirect depend on having children, not on the directory type alone. The
// leading slash is still added to the path.
TEST(BuildRouterMenus, DirectoryWithoutChildrenStaysPlainRecord) {
  ordered_json tree = RouteJson({Menu(1, 0, "M", "empty")});
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree[0]["path"], "/empty");
  EXPECT_EQ(tree[0]["alwaysShow"], false);
  EXPECT_EQ(tree[0]["redirect"], "");
  EXPECT_TRUE(tree[0]["children"].is_null());
}

// Compared as text because the result has to be an empty array and not null.
TEST(BuildRouterMenus, EmptyMenuListGivesEmptyArray) { EXPECT_EQ(RouteJson({}).dump(), "[]"); }

// Items keep the order of the list and are not sorted by id: 10 stays before 5. Row 13 finds its
// parent although another top-level row stands between them, and row 12 is dropped since no row
// has id 99.
TEST(MenusToTree, KeepsListOrderAndDropsUnreachableItems) {
  auto tree = service::MenusToTree(
      {Menu(10, 0, "M", "b"), Menu(11, 10, "C", "b1"), Menu(12, 99, "C", "orphan"),
       Menu(5, 0, "M", "a"), Menu(13, 10, "C", "b2")},
      0);
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree[0].menu_id, 10);
  EXPECT_EQ(tree[1].menu_id, 5);
  ASSERT_EQ(tree[0].children.size(), 2u);
  EXPECT_EQ(tree[0].children[0].menu_id, 11);
  EXPECT_EQ(tree[0].children[1].menu_id, 13);
}

TEST(MenusToTree, CyclesAndSelfParentsDoNotLoop) {
  // 20 and 21 are each other's parent, 30 is its own; a row with id 0 would be a child of 0.
  auto tree =
      service::MenusToTree({Menu(20, 21, "M", "x"), Menu(21, 20, "M", "y"), Menu(30, 30, "M", "s"),
                            Menu(0, 0, "M", "z"), Menu(1, 0, "C", "p")},
                           0);
  // The tree is built downwards from 0, so rows that only point at each other are never reached.
  // Row 0 is kept but gets no children, since looking for them would find row 0 again without end.
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree[0].menu_id, 0);
  EXPECT_TRUE(tree[0].children.empty());
  EXPECT_EQ(tree[1].menu_id, 1);
  EXPECT_TRUE(tree[1].children.empty());
}

// The written nodes have no parent id, and a leaf has an empty array for children where a route
// record has null.
TEST(MenuSeleteToTree, LeavesCarryEmptyChildrenAndOrphansAreDropped) {
  std::vector<dto::SeleteTree> nodes = {
      {.id = 1, .label = "系统管理", .children = {}, .parent_id = 0},
      {.id = 100, .label = "用户管理", .children = {}, .parent_id = 1},
      {.id = 1000, .label = "orphan", .children = {}, .parent_id = 555},
  };
  ordered_json tree = record::ToJson(service::MenuSeleteToTree(nodes, 0));
  EXPECT_EQ(tree, ordered_json::parse(R"([{"id": 1, "label": "系统管理", "children": [
    {"id": 100, "label": "用户管理", "children": []}]}])"));
}

}  // namespace
