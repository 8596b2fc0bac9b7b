// The user information and route tree of the signed-in client, over real HTTP: the super user,
// a user whose roles hold only some entries, and a user without roles.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/model/system/sys_role_menu.h"
#include "app/service/system/menu_service.h"
#include "framework/dal/crud.h"
#include "framework/dal/gorm.h"
#include "support/api_test_support.h"
#include "support/test_env.h"

namespace {

using nlohmann::ordered_json;
using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::CreateRole;
using testing_support::CreateUser;
using testing_support::UniqueName;

// Checks what a signed-in client is told about itself: its user record, roles and permission
// strings from /getInfo and its route tree from /getRouters. SignIn gives a new user the roles a
// test needs, and small helpers walk or search the parsed answer. A seeded menu row is changed
// only in ScratchIdentityTables, a copy in a database of its own, on which the menu service is
// called directly. Menus that must be seen over HTTP come from TestMenus, which puts them into the
// real table and takes them out again.
constexpr const char* kPassword = "menu-test-pass";

// Seeded menu ids the tests grant.
constexpr int64_t kSystemDir = 1;
constexpr int64_t kFilesDir = 2;
constexpr int64_t kUserPage = 100;
constexpr int64_t kReservedMenu = 102;
constexpr int64_t kLogDir = 106;
constexpr int64_t kLoginLogPage = 107;
constexpr int64_t kContractPage = 200;

ordered_json Ordered(const ApiAnswer& answer) {
  // The plain json type sorts the members of an object, so the body is parsed again here to keep
  // the order in which they were sent. A body that is not JSON gives a discarded value and no
  // exception.
  return ordered_json::parse(answer.body, nullptr, /*allow_exceptions=*/false);
}

std::vector<std::string> Keys(const ordered_json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Calls f on every route record of the tree, depth first.
void ForEachRoute(const ordered_json& routes, const std::function<void(const ordered_json&)>& f) {
  for (const auto& route : routes) {
    f(route);
    // Entries without children carry null there, which ends the descent.
    if (route["children"].is_array()) ForEachRoute(route["children"], f);
  }
}

const ordered_json* FindTopLevel(const ordered_json& routes, const std::string& path) {
  // Looks at the first level only. The pointer leads into the tree passed in and is good only as
  // long as that tree lives; nullptr means no such path.
  for (const auto& route : routes)
    if (route["path"] == path) return &route;
  return nullptr;
}

int64_t CountOf(const nlohmann::json& list, const std::string& value) {
  return std::count(list.begin(), list.end(), nlohmann::json(value));
}

class SignedInClient : public testing_support::AdminSuite {
 protected:
  // A new user holding the given roles, signed in.
  static ApiClient SignIn(const std::vector<int64_t>& role_ids) {
    std::string name = UniqueName("mu");
    CreateUser(name, kPassword, role_ids);
    ApiClient client;
    EXPECT_FALSE(client.Login(name, kPassword).empty()) << name;
    return client;
  }
};

TEST_F(SignedInClient, SuperUserInfoHasAdminRoleAndWildcardPermission) {
  ApiAnswer answer = admin_->Get("/getInfo");
  ASSERT_EQ(answer.code(), 200) << answer.body;
  EXPECT_EQ(answer.msg(), "成功");
  EXPECT_EQ(answer.json["roles"], nlohmann::json::parse(R"(["admin"])"));
  EXPECT_EQ(answer.json["permissions"], nlohmann::json::parse(R"(["*:*:*"])"));

  ordered_json user = Ordered(answer)["user"];
  // The names are compared in order and in full, so a user member newly added to the answer fails
  // here until it is listed.
  EXPECT_EQ(Keys(user),
            (std::vector<std::string>{"userId", "userName", "nickName", "email", "phonenumber",
                                      "sex", "avatar", "loginIp", "loginDate", "status",
                                      "createTime", "remark", "admin", "roles"}));
  EXPECT_EQ(user["userId"], 1);
  EXPECT_EQ(user["admin"], true);
  ASSERT_TRUE(user["roles"].is_array());
  ASSERT_FALSE(user["roles"].empty());
  EXPECT_EQ(Keys(user["roles"][0]),
            (std::vector<std::string>{"roleId", "roleName", "roleSort", "menuCheckStrictly",
                                      "status", "remark", "createTime", "flag"}));
  // Searches the raw text and so covers nested objects as well as the members compared above.
  EXPECT_EQ(answer.body.find("password"), std::string::npos);
}

TEST_F(SignedInClient, SuperUserTreeHoldsDirectoriesAndPagesOnly) {
  ApiAnswer answer = admin_->Get("/getRouters");
  ASSERT_EQ(answer.code(), 200) << answer.body;
  ordered_json routes = Ordered(answer)["data"];
  ASSERT_TRUE(routes.is_array());

  const ordered_json* system = FindTopLevel(routes, "/system");
  ASSERT_NE(system, nullptr);
  EXPECT_EQ((*system)["component"], "Layout");
  EXPECT_EQ((*system)["alwaysShow"], true);
  EXPECT_EQ((*system)["redirect"], "noRedirect");
  EXPECT_EQ((*system)["name"], "System");
  EXPECT_EQ(Keys(*system),
            (std::vector<std::string>{"name", "path", "redirect", "component", "hidden",
                                      "alwaysShow", "meta", "children", "query"}));

  // The checks inside the callback run only when such a route is met. Without these flags a tree
  // that lacked both entries would pass unnoticed.
  bool saw_log_dir = false;
  bool saw_inbox = false;
  ForEachRoute(routes, [&](const ordered_json& route) {
    SCOPED_TRACE(route.dump());
    // Buttons carry no path and the reserved entry is never routed.
    EXPECT_NE(route["path"], "");
    EXPECT_NE(route["path"], "reserved");
    EXPECT_NE(route["component"], "");
    if (route["path"] == "log") {
      saw_log_dir = true;
      // A directory inside another one gets ParentView, whereas the top-level /system above gets
      // Layout.
      EXPECT_EQ(route["component"], "ParentView");
    }
    if (route["path"] == "/" && route["children"].is_array() &&
        route["children"][0]["component"] == "system/myannountcement/index") {
      // A page at the top level is wrapped: the outer route has the path "/", no name and the
      // Layout component, and the page itself is its child.
      saw_inbox = true;
      EXPECT_EQ(route["name"], "");
      EXPECT_EQ(route["component"], "Layout");
      EXPECT_EQ(route["children"][0]["name"], "Myannountcement");
      EXPECT_EQ(route["children"][0]["path"], "myannountcement");
    }
  });
  EXPECT_TRUE(saw_log_dir);
  EXPECT_TRUE(saw_inbox);
}

// A database of this process holding copies of the identity tables, so that a test can change
// seeded rows without disturbing the tests running beside it.
class ScratchIdentityTables {
 public:
  ScratchIdentityTables() {
    const auto& env = testing_support::TestEnv::Get();
    // The process id keeps test processes that run side by side out of each other's database.
    // Within one process only one such object may live at a time.
    name_ = "menu_scratch_" + std::to_string(::getpid());
    // The grant below has to name exactly the account the test connection works under, so the
    // server is asked for it.
    auto who = dal::GormDb()->Query("SELECT CURRENT_USER()", {});
    EXPECT_TRUE(who.ok()) << who.error();
    std::string current = who.ok() ? who->rows[0][0].value_or("") : "";
    // The answer has the form user@host: "app@%" gives the user "app" and the host "%".
    std::string user = current.substr(0, current.find('@'));
    std::string host = current.substr(current.find('@') + 1);
    std::string sql = "CREATE DATABASE `" + name_ + "`;";
    for (const char* table : {"sys_menu", "sys_role", "sys_user_role", "sys_role_menu"}) {
      std::string from = "`" + env.config().mysql.database + "`." + table;
      std::string to = "`" + name_ + "`." + table;
      // LIKE copies the columns and indexes but no rows, so the rows are copied by a second
      // statement.
      sql += "CREATE TABLE " + to + " LIKE " + from + "; INSERT INTO " + to + " SELECT * FROM " +
             from + ";";
    }
    // The root account makes the database, and the ordinary account needs this grant before it can
    // open it.
    sql += "GRANT ALL ON `" + name_ + "`.* TO '" + user + "'@'" + host + "';";
    auto created = testing_support::RunRootSql(sql);
    EXPECT_TRUE(created.ok()) << created.error();
    dal::GormOptions options = testing_support::TestGormOptions(name_);
    options.max_open_conns = 2;
    options.max_idle_conns = 2;
    auto db = dal::Gorm::Open(options);
    EXPECT_TRUE(db.ok()) << db.error();
    // After a failure the pointer stays null, which the test has to check through db() before it
    // uses the copy.
    if (db.ok()) db_ = std::move(*db);
  }
  ~ScratchIdentityTables() {
    // The connections are closed before the database under them is dropped.
    if (db_) db_->Close();
    db_.reset();
    (void)testing_support::RunRootSql("DROP DATABASE IF EXISTS `" + name_ + "`");
  }
  dal::Gorm* db() { return db_.get(); }

 private:
  std::string name_;
  std::unique_ptr<dal::Gorm> db_;
};

TEST_F(SignedInClient, ReservedMenuIsLeftOutEvenWhenEnabled) {
  ApiAnswer admin_tree = admin_->Get("/getRouters");
  ASSERT_EQ(admin_tree.code(), 200) << admin_tree.body;
  ForEachRoute(Ordered(admin_tree)["data"],
               [](const ordered_json& route) { EXPECT_NE(route["path"], "reserved"); });

  // The seeded reserved row is disabled: enable it, on copies of the tables, to show that the
  // rule itself leaves it out, for user 1 and for a user whose role holds it.
  ScratchIdentityTables scratch;
  ASSERT_NE(scratch.db(), nullptr);
  dal::Gorm& db = *scratch.db();
  ASSERT_TRUE(db.Exec("UPDATE sys_menu SET status = '0', visible = '0' WHERE menu_id = ?",
                      dal::MakeArgs(kReservedMenu))
                  .ok());
  ASSERT_TRUE(
      db.Exec("INSERT INTO sys_role (role_id, role_name, status) VALUES (5, 'r', '0')", {}).ok());
  // User 77 has no row in a user table, and none is copied; the menu service is asked by the id
  // alone.
  ASSERT_TRUE(db.Exec("INSERT INTO sys_user_role (user_id, role_id) VALUES (77, 5)", {}).ok());
  for (int64_t menu : {kSystemDir, kUserPage, kReservedMenu}) {
    ASSERT_TRUE(
        db.Exec("INSERT INTO sys_role_menu (role_id, menu_id) VALUES (5, ?)", dal::MakeArgs(menu))
            .ok());
  }
  // Works directly on the copy, so no request is sent to the server here.
  service::MenuService menus(db);
  bool listed = false;
  // Makes sure that the entry counts as enabled in the copy. Otherwise the check below could pass
  // merely because the row was still disabled.
  for (const auto& menu : menus.GetMenuList("", "0")) listed |= menu.menu_id == kReservedMenu;
  ASSERT_TRUE(listed) << "the copy must hold the enabled entry";
  for (int64_t user_id : {int64_t{1}, int64_t{77}}) {
    SCOPED_TRACE(user_id);
    auto reachable = menus.GetMenuMCListByUserId(user_id);
    // An empty result would satisfy the loop below without proving anything.
    EXPECT_FALSE(reachable.empty());
    for (const auto& menu : reachable) EXPECT_NE(menu.menu_id, kReservedMenu);
  }
}

TEST_F(SignedInClient, PartialRolesGiveTheirTreeAndPermissionList) {
  int64_t user_list = testing_support::MenuIdByPerms("system:user:list");
  int64_t contract_list = testing_support::MenuIdByPerms("files:contract:list");
  ASSERT_NE(user_list, 0);
  ASSERT_NE(contract_list, 0);
  int64_t enabled =
      CreateRole(UniqueName("me"), {kSystemDir, kUserPage, user_list, kLogDir, kLoginLogPage});
  // The two roles share no menu, so whatever comes from the files side of the answer can be traced
  // to the disabled role.
  int64_t disabled = CreateRole(UniqueName("md"), {kFilesDir, kContractPage, contract_list}, "1");
  ApiClient user = SignIn({enabled, disabled});

  ApiAnswer info = user.Get("/getInfo");
  ASSERT_EQ(info.code(), 200) << info.body;
  EXPECT_EQ(info.json["roles"], nlohmann::json::parse(R"(["common"])"));
  EXPECT_EQ(info.json["user"]["admin"], false);
  // The user holds two roles, but only the enabled one is listed here, while the permission
  // strings below come from both.
  ASSERT_EQ(info.json["user"]["roles"].size(), 1u);
  EXPECT_EQ(info.json["user"]["roles"][0]["roleId"], enabled);
  // The list does not look at the role's status, and keeps the empty strings of directories and
  // pages.
  const nlohmann::json& perms = info.json["permissions"];
  EXPECT_EQ(CountOf(perms, "system:user:list"), 1);
  EXPECT_EQ(CountOf(perms, "files:contract:list"), 1);
  // Six of the granted entries have no string of their own: the system and log directories with
  // the user and login log pages from one role, and the files directory with the contract page
  // from the other.
  EXPECT_GE(CountOf(perms, ""), 6);
  // The empty strings and the two named ones make up the whole list, so no other permission has
  // slipped in.
  EXPECT_EQ(CountOf(perms, "") + 2, static_cast<int64_t>(perms.size()));

  ApiAnswer tree = user.Get("/getRouters");
  ASSERT_EQ(tree.code(), 200) << tree.body;
  ordered_json routes = Ordered(tree)["data"];
  const ordered_json* system = FindTopLevel(routes, "/system");
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(FindTopLevel(routes, "/files"), nullptr) << "a disabled role adds nothing";
  const ordered_json& children = (*system)["children"];
  // Two children, because the granted user list entry is a button and stays out of the tree, and
  // the login log page sits one level lower, under log.
  ASSERT_EQ(children.size(), 2u) << children.dump();
  EXPECT_EQ(children[0]["path"], "user");
  EXPECT_EQ(children[0]["component"], "system/user/index");
  EXPECT_TRUE(children[0]["children"].is_null());
  EXPECT_EQ(children[1]["path"], "log");
  EXPECT_EQ(children[1]["component"], "ParentView");
  ASSERT_EQ(children[1]["children"].size(), 1u);
  EXPECT_EQ(children[1]["children"][0]["path"], "logininfor");

  // A grant stored twice names its string twice and changes nothing else.
  for (int64_t menu : {user_list, kUserPage}) {
    // One button and one page are granted a second time. That adds one named and one empty string,
    // hence a count of 2 and a list longer by 2 below.
    model::SysRoleMenu twice{.role_id = enabled, .menu_id = menu};
    ASSERT_TRUE(dal::Insert(*dal::GormDb(), twice).ok());
  }
  ApiAnswer info_after = user.Get("/getInfo");
  EXPECT_EQ(CountOf(info_after.json["permissions"], "system:user:list"), 2);
  EXPECT_EQ(info_after.json["permissions"].size(), perms.size() + 2);
  // Compared as raw text, so neither a repeated entry nor a changed order could go unnoticed.
  EXPECT_EQ(user.Get("/getRouters").body, tree.body);
}

TEST_F(SignedInClient, UserWithoutRolesGetsEmptyTree) {
  ApiClient user = SignIn({});
  ApiAnswer tree = user.Get("/getRouters");
  ASSERT_EQ(tree.code(), 200) << tree.body;
  // The dump tells an empty list from null, which a check for emptiness would not.
  EXPECT_EQ(Ordered(tree)["data"].dump(), "[]");
  ApiAnswer info = user.Get("/getInfo");
  ASSERT_EQ(info.code(), 200) << info.body;
  EXPECT_EQ(info.json["permissions"].dump(), "[]");
  EXPECT_EQ(info.json["user"]["roles"].dump(), "[]");
}

TEST_F(SignedInClient, BothRoutesNeedSignIn) {
  ApiClient anonymous;
  for (const char* path : {"/getInfo", "/getRouters"}) {
    SCOPED_TRACE(path);
    ApiAnswer answer = anonymous.Get(path);
    EXPECT_EQ(answer.code(), 401);
    EXPECT_EQ(answer.msg(), "未登录");
  }
}

// Menus made for one test and removed afterwards, leaves first.
class TestMenus {
 public:
  ~TestMenus() {
    // A parent is added before its children, since they need its id, so walking backwards removes
    // the children first. Being a destructor, it also runs when an ASSERT ends the test early.
    for (auto it = ids_.rbegin(); it != ids_.rend(); ++it)
      (void)dal::GormDb()->Exec("DELETE FROM sys_menu WHERE menu_id = ?", dal::MakeArgs(*it));
  }
  int64_t Add(int64_t parent, const std::string& type, const std::string& path,
              const std::string& component = "", int64_t is_frame = 1,
              const std::string& visible = "0", int64_t is_cache = 0,
              const std::string& status = "0") {
    auto done = dal::GormDb()->Exec(
        "INSERT INTO sys_menu (menu_name, parent_id, order_num, path, component, is_frame,"
        " is_cache, menu_type, visible, status, icon) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        dal::MakeArgs(UniqueName("菜单"), parent, static_cast<int64_t>(ids_.size()), path,
                      component, is_frame, is_cache, type, visible, status, std::string("link")));
    EXPECT_TRUE(done.ok()) << done.error();
    // A failed insert is kept as id 0, so there is an entry for each call even then.
    ids_.push_back(done.ok() ? static_cast<int64_t>(done->last_insert_id) : 0);
    return ids_.back();
  }
  const std::vector<int64_t>& ids() const { return ids_; }

 private:
  std::vector<int64_t> ids_;
};

TEST_F(SignedInClient, LinksHiddenEntriesAndButtonsFollowTheRouteRules) {
  TestMenus menus;
  std::string dir_path = UniqueName("dir");
  int64_t dir = menus.Add(0, "M", dir_path);
  int64_t hidden = menus.Add(dir, "C", "hiddenpage", "x/index", 1, "1", 1);
  menus.Add(hidden, "F", "");
  menus.Add(dir, "C", "https://www.example.com/inner");
  // This page differs from the one before in its last argument, the frame flag 0, and that decides
  // between the two kinds of link checked below.
  menus.Add(dir, "C", "http://ext.example.com/", "", 0);
  menus.Add(dir, "C", "offpage", "y/index", 1, "0", 0, "1");
  // Holds the unique directory name, so the entry can be found again among all top-level routes by
  // its own text.
  std::string link = "https://docs." + dir_path + ".com:8080/a";
  menus.Add(0, "M", link);
  // The role is granted every menu made here, including the button and the disabled page, so what
  // is missing from the tree was left out by the route rules and not by a lack of grants.
  ApiClient user = SignIn({CreateRole(UniqueName("ml"), menus.ids())});

  ApiAnswer tree = user.Get("/getRouters");
  ASSERT_EQ(tree.code(), 200) << tree.body;
  ordered_json routes = Ordered(tree)["data"];
  const ordered_json* top = FindTopLevel(routes, "/" + dir_path);
  ASSERT_NE(top, nullptr) << routes.dump();
  const ordered_json& children = (*top)["children"];
  ASSERT_EQ(children.size(), 3u) << "the disabled page is left out: " << children.dump();

  // A visible value of "1" comes back as hidden true, and a cache value of 1 as noCache true.
  EXPECT_EQ(children[0]["hidden"], true);
  EXPECT_EQ(children[0]["meta"]["noCache"], true);
  EXPECT_TRUE(children[0]["children"].is_null()) << "buttons are never routed";

  // A web address with the frame flag at 1 becomes an InnerLink that keeps the address as its
  // path. With the flag at 0, the next child is an ordinary Layout entry.
  EXPECT_EQ(children[1]["component"], "InnerLink");
  EXPECT_EQ(children[1]["path"], "https://www.example.com/inner");
  // Stays empty for a link inside a directory, while the top-level link below does carry its
  // address in this member.
  EXPECT_EQ(children[1]["meta"]["link"], "");

  EXPECT_EQ(children[2]["component"], "Layout");
  EXPECT_EQ(children[2]["path"], "http://ext.example.com/");

  // Other wrapped pages can have the path "/" too, so the right wrapper is recognised by the link
  // of its first child.
  const ordered_json* frame = nullptr;
  for (const auto& route : routes) {
    if (route["path"] == "/" && route["children"].is_array() &&
        route["children"][0]["meta"]["link"] == link)
      frame = &route;
  }
  ASSERT_NE(frame, nullptr) << routes.dump();
  EXPECT_EQ((*frame)["meta"]["noCache"], false);
  const ordered_json& inner = (*frame)["children"][0];
  EXPECT_EQ(inner["component"], "InnerLink");
  // The path is made from the address: the scheme goes, and the dots and the colon become slashes.
  // A host made of docs, the directory name and com, with port 8080 and page a, gives
  // docs/dir/com/8080/a.
  EXPECT_EQ(inner["path"], "docs/" + dir_path + "/com/8080/a");
}

}  // namespace
