// Role administration over real HTTP: list, detail, create, update, status, removal, menu
// grants, the users of a role and the export, with their refusals; and that a role's grants
// decide what its users reach on their next request.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/excel/workbook_reader.h"
#include "framework/dal/executor.h"
#include "framework/dal/gorm.h"
#include "support/api_test_support.h"
#include "support/workbook_support.h"

namespace {

using nlohmann::json;
using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::CountRows;
using testing_support::CreateRole;
using testing_support::CreateUser;
using testing_support::MenuIdByPerms;
using testing_support::OperLogRows;
using testing_support::ReadWorkbookBytes;
using testing_support::UniqueName;

// Serves both for creating a user and for signing that user in, so the two steps have to share
// this one value.
constexpr const char* kPassword = "roles-test-pass";

// Reads the table directly, so a removal test sees whether the row itself is gone and does not
// depend on the detail route, which answers 200 for an unknown role too.
int64_t RoleRows(int64_t role_id) {
  return CountRows("SELECT COUNT(*) FROM sys_role WHERE role_id = ?", dal::MakeArgs(role_id));
}

// A multiset ignores the order of the grant rows but keeps their number, which matters because
// sending the same menu twice stores two rows. A failed query returns an empty set; the
// expectation inside still fails the test, so a case that expects no grants cannot pass by
// accident.
std::multiset<int64_t> GrantedMenus(int64_t role_id) {
  std::multiset<int64_t> out;
  auto set = dal::GormDb()->Query("SELECT menu_id FROM sys_role_menu WHERE role_id = ?",
                                  dal::MakeArgs(role_id));
  EXPECT_TRUE(set.ok());
  if (set.ok())
    for (const auto& row : set->rows) out.insert(std::stoll(*row[0]));
  return out;
}

// Returns the number of link rows, not a yes or no: granting one user twice leaves two rows, and
// the tests count both.
int64_t Links(int64_t user_id, int64_t role_id) {
  return CountRows("SELECT COUNT(*) FROM sys_user_role WHERE user_id = ? AND role_id = ?",
                   dal::MakeArgs(user_id, role_id));
}

// Keeps the order of the answer, so comparing the result with a vector checks sorting as well as
// content. An answer without a rows array gives an empty list, which shows up as a plain mismatch
// in the caller.
std::vector<int64_t> RowIds(const ApiAnswer& answer, const char* key) {
  std::vector<int64_t> ids;
  // The const operator[] of the JSON library needs an existing key, so contains has to be asked
  // first.
  if (!answer.json.contains("rows") || !answer.json["rows"].is_array()) return ids;
  for (const auto& row : answer.json["rows"]) ids.push_back(row[key].get<int64_t>());
  return ids;
}

// Each test signs in as administrator through admin_ and builds its own roles and users under
// unique names. The tables are shared and nothing is cleaned up afterwards, so assertions have to
// be limited to those names or ids.
class RoleRoutes : public ::testing::Test {
 protected:
  // A fatal failure here makes the framework skip the test body, so no test runs with an
  // administrator who is not signed in.
  void SetUp() override { ASSERT_FALSE(admin_.LoginAsAdmin().empty()); }

  // A signed-in user holding one new role with the menus of these permission strings.
  struct Operator {
    // A client separate from admin_, so that its requests are judged by the new role while the
    // test changes that role as administrator.
    ApiClient client;
    int64_t user_id = 0;
    int64_t role_id = 0;
    // Kept because the refusal messages quote the role name, and because an update of the role has
    // to send it again.
    std::string role_name;
  };
  // Fills an object of the caller and returns void, since the fatal assertion at the end needs a
  // void function. That assertion leaves this helper only; the calling test goes on. An empty
  // perms list gives a user who can sign in but holds no menu.
  void MakeOperator(Operator& op, const std::vector<std::string>& perms) {
    std::vector<int64_t> menus;
    for (const auto& perm : perms) menus.push_back(MenuIdByPerms(perm));
    op.role_name = UniqueName("op_role");
    // The role comes first because the user is created with its id.
    op.role_id = CreateRole(op.role_name, menus);
    const std::string user_name = UniqueName("op_user");
    op.user_id = CreateUser(user_name, kPassword, {op.role_id});
    ASSERT_FALSE(op.client.Login(user_name, kPassword).empty());
  }

  // Creates a role through the route and returns its id, or 0 if no role of that name was stored.
  // The id is looked up by name afterwards, so the name should be unique; if several roles share
  // it, the highest id is returned.
  int64_t CreateViaApi(const std::string& name, const json& extra = json::object()) {
    json body = {{"roleName", name}, {"roleSort", 3}, {"status", "0"}, {"menuIds", json::array()}};
    // Keys in extra replace the defaults and the others stay: {"status", "1"} gives a disabled
    // role that still has sort 3 and no menus.
    body.update(extra);
    ApiAnswer answer = admin_.PostJson("/system/role", body);
    EXPECT_EQ(answer.code(), 200) << answer.body;
    // MAX over no rows is NULL, which COALESCE turns into 0, so the query gives one number even
    // when the creation failed.
    return CountRows("SELECT COALESCE(MAX(role_id), 0) FROM sys_role WHERE role_name = ?",
                     dal::MakeArgs(name));
  }

  ApiClient admin_;
};

TEST_F(RoleRoutes, CreateStoresRoleAndGrantsAndRefusesTakenName) {
  const std::string name = UniqueName("role_new");
  const int64_t menu = MenuIdByPerms("system:role:list");
  // The same menu is sent twice on purpose: the grants are stored as sent, without merging
  // duplicates, so two equal rows are expected below.
  const int64_t id = CreateViaApi(name, {{"menuIds", {menu, menu}}, {"menuCheckStrictly", true}});
  ASSERT_GT(id, 0);
  EXPECT_EQ(GrantedMenus(id), (std::multiset<int64_t>{menu, menu}));
  // The name is unique, so an exact count of 1 holds even with log rows from other tests in the
  // table.
  EXPECT_EQ(OperLogRows("新增角色[" + name + "]"), 1);

  ApiAnswer detail = admin_.Get("/system/role/" + std::to_string(id));
  EXPECT_EQ(detail.code(), 200);
  EXPECT_EQ(detail.json["data"]["roleName"], name);
  EXPECT_EQ(detail.json["data"]["roleSort"], 3);
  EXPECT_EQ(detail.json["data"]["menuCheckStrictly"], true);

  // A body with nothing but the name is enough to get the refusal for a name already in use.
  ApiAnswer again = admin_.PostJson("/system/role", {{"roleName", name}});
  EXPECT_EQ(again.code(), 500);
  EXPECT_EQ(again.msg(), "新增角色" + name + "失败，该角色名称已经存在！");
}

TEST_F(RoleRoutes, DetailOfMissingRoleIsTheZeroRecord) {
  // One id belongs to no role and the other is not a number. Both get code 200 with roleId 0, so a
  // caller has to recognise an unknown role by the zero id and not by an error code.
  for (const char* path : {"/system/role/999999999", "/system/role/abc"}) {
    SCOPED_TRACE(path);
    ApiAnswer answer = admin_.Get(path);
    EXPECT_EQ(answer.code(), 200);
    EXPECT_EQ(answer.json["data"]["roleId"], 0);
  }
}

TEST_F(RoleRoutes, UpdateKeepsOrReplacesGrantsAsSent) {
  const std::string name = UniqueName("role_upd");
  const int64_t menu_a = MenuIdByPerms("system:role:list");
  const int64_t menu_b = MenuIdByPerms("system:role:add");
  const int64_t id = CreateViaApi(name, {{"menuIds", {menu_a}}, {"remark", "r1"}});
  // The cases run in this order on one role, and each starts from the grants the one before left.
  // "absent keeps" has to come first: it relies on menu_a from the creation, whereas after "empty
  // removes" there would be nothing left to keep.
  struct Case {
    const char* label;
    // Null is the mark for leaving the key out, so a case that sends an empty list needs
    // json::array(); an empty pair of braces would make a null value and turn it into the "absent"
    // case.
    json menu_ids;  // null: key left out
    std::multiset<int64_t> grants;
  } cases[] = {
      {"absent keeps", nullptr, {menu_a}},
      {"list replaces", json::array({menu_b, menu_a}), {menu_a, menu_b}},
      {"empty removes", json::array(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The role's own name is sent again each time and accepted, so the check for a name in use
    // does not count the role being updated.
    json body = {{"roleId", id}, {"roleName", name}, {"roleSort", 0}};
    if (!c.menu_ids.is_null()) body["menuIds"] = c.menu_ids;
    ApiAnswer answer = admin_.PutJson("/system/role", body);
    EXPECT_EQ(answer.code(), 200) << answer.body;
    EXPECT_EQ(GrantedMenus(id), c.grants);
  }
  // Sort 0 keeps the stored sort; an absent remark stores an empty one.
  ApiAnswer detail = admin_.Get("/system/role/" + std::to_string(id));
  // CreateViaApi stored sort 3, and the three updates above all sent 0.
  EXPECT_EQ(detail.json["data"]["roleSort"], 3);
  EXPECT_EQ(detail.json["data"]["remark"], "");
  EXPECT_EQ(detail.json["data"]["menuCheckStrictly"], false);
  // One log row for each of the three updates; the lower bound lets further rows for this name
  // pass.
  EXPECT_GE(OperLogRows("角色修改[" + name + "]"), 3);

  const std::string other = UniqueName("role_other");
  // The second role exists just to occupy the name; its id is not needed.
  CreateViaApi(other);
  ApiAnswer taken = admin_.PutJson("/system/role", {{"roleId", id}, {"roleName", other}});
  EXPECT_EQ(taken.code(), 500);
  EXPECT_EQ(taken.msg(), "修改成角色 " + other + " 失败，该角色名已经存在！");
}

TEST_F(RoleRoutes, StatusChangeStoresTextAndLogsItsLabel) {
  const std::string name = UniqueName("role_st");
  const int64_t id = CreateViaApi(name);
  // The status is text and is not limited to the two known values: "2" is stored as sent and
  // logged as 未知状态(2). Each case sets a different status on a role with a unique name, so each log
  // text is expected exactly once.
  struct Case {
    const char* status;
    const char* label;
  } cases[] = {{"1", "停用"}, {"2", "未知状态(2)"}, {"0", "启用"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    ApiAnswer answer =
        admin_.PutJson("/system/role/changeStatus", {{"roleId", id}, {"status", c.status}});
    EXPECT_EQ(answer.code(), 200) << answer.body;
    // Reads the role back through the detail route, which shows that the text was stored and not
    // merely accepted.
    EXPECT_EQ(admin_.Get("/system/role/" + std::to_string(id)).json["data"]["status"], c.status);
    EXPECT_EQ(OperLogRows("设置角色[" + name + "]的角色状态为：" + c.label), 1);
  }
  ApiAnswer missing =
      admin_.PutJson("/system/role/changeStatus", {{"roleId", 999999999}, {"status", "1"}});
  EXPECT_EQ(missing.msg(), "角色不存在");
}

TEST_F(RoleRoutes, OwnRoleCanBeNeitherDeletedNorDisabled) {
  Operator op;
  // Both permissions are needed so that the requests pass the route gates and the refusals come
  // from the rule about the user's own role.
  MakeOperator(op, {"system:role:remove", "system:role:edit"});
  const int64_t other = CreateRole(UniqueName("role_keep"), {});
  // The foreign role stands first in the list. If roles were deleted one by one until the
  // operator's own was met, it would already be gone; the row count below shows that the whole
  // request is refused before anything is removed.
  const std::string ids = std::to_string(other) + "," + std::to_string(op.role_id);

  ApiAnswer removed = op.client.Delete("/system/role/" + ids);
  EXPECT_EQ(removed.code(), 500);
  EXPECT_EQ(removed.msg(), "不能删除当前登录操作员所属的角色【" + op.role_name +
                               "】，否则该操作员将失去全部菜单权限！");
  EXPECT_EQ(RoleRows(other), 1);

  ApiAnswer disabled =
      op.client.PutJson("/system/role/changeStatus", {{"roleId", op.role_id}, {"status", "1"}});
  EXPECT_EQ(disabled.msg(), "不能停用当前登录操作员所属的角色【" + op.role_name +
                                "】，否则该操作员将失去全部菜单权限！");
  // Setting the own role to "0" is accepted, so the rule looks at the requested status and not
  // just at whose role it is.
  ApiAnswer enabled =
      op.client.PutJson("/system/role/changeStatus", {{"roleId", op.role_id}, {"status", "0"}});
  EXPECT_EQ(enabled.code(), 200) << enabled.body;
}

TEST_F(RoleRoutes, RemoveDeletesRoleGrantsAndLinksOrNothing) {
  const std::string name = UniqueName("role_rm");
  // The role gets a grant and a user, so that the removal has rows to delete in the grant and link
  // tables too.
  const int64_t id = CreateRole(name, {MenuIdByPerms("system:role:list")});
  const int64_t user_id = CreateUser(UniqueName("rm_user"), kPassword, {id});

  // A valid id followed by text that is no number: the list is refused as a whole and the valid
  // role stays.
  ApiAnswer bad = admin_.Delete("/system/role/" + std::to_string(id) + ",x");
  EXPECT_EQ(bad.code(), 500);
  // rfind with position 0 tests for a prefix; the rest of the message holds the conversion error
  // and is left open.
  EXPECT_EQ(bad.msg().rfind("x转换失败：", 0), 0u) << bad.msg();
  EXPECT_EQ(RoleRows(id), 1);

  // An id without a role does not spoil the request: the existing role is removed and the answer
  // is still 200.
  ApiAnswer done = admin_.Delete("/system/role/" + std::to_string(id) + ",999999999");
  EXPECT_EQ(done.code(), 200) << done.body;
  EXPECT_EQ(RoleRows(id), 0);
  EXPECT_TRUE(GrantedMenus(id).empty());
  EXPECT_EQ(Links(user_id, id), 0);
  EXPECT_EQ(OperLogRows("删除角色[" + name + "]"), 1);
}

TEST_F(RoleRoutes, ListFiltersAndSelections) {
  // Both names begin with this tag, so filtering by it keeps roles made by other tests out of the
  // results.
  const std::string tag = UniqueName("role_ls");
  const int64_t a = CreateViaApi(tag + "_a", {{"remark", "alpha"}});
  const int64_t b = CreateViaApi(tag + "_b", {{"status", "1"}});
  // The total counts all matches, not the rows of the page: page 2 with size 1 holds just b, yet
  // the total is 2. With selections the total is 0 and no page is needed. Selected rows come back
  // as a, b although b was asked for first, and a blank after the comma is accepted. A selection
  // that is no number does not narrow the list, so the name filter alone decides.
  struct Case {
    std::string query;
    std::vector<int64_t> ids;
    int64_t total;
  } cases[] = {
      {"roleName=" + tag + "&pageNum=1&pageSize=10", {a, b}, 2},
      {"roleName=" + tag + "&status=1&pageNum=1&pageSize=10", {b}, 1},
      {"roleName=" + tag + "&remark=alph&pageNum=1&pageSize=10", {a}, 1},
      {"roleName=" + tag + "&pageNum=2&pageSize=1", {b}, 2},
      {"selections=" + std::to_string(b) + ",%20" + std::to_string(a), {a, b}, 0},
      {"roleName=" + tag + "&selections=x", {a, b}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    ApiAnswer answer = admin_.Get("/system/role/list?" + c.query);
    EXPECT_EQ(answer.code(), 200);
    EXPECT_EQ(RowIds(answer, "roleId"), c.ids);
    EXPECT_EQ(answer.json["total"], c.total);
  }
}

TEST_F(RoleRoutes, ExportWritesTheSelectedRoles) {
  const std::string tag = UniqueName("role_ex");
  const int64_t a = CreateViaApi(tag + "_a", {{"remark", "first"}});
  const int64_t b = CreateViaApi(tag + "_b", {{"status", "1"}});
  // "all" overrides the paging, so page size 1 still exports both roles. Without selections the
  // requested page is exported: page 2 of size 1 is b. A single id exports that role without a
  // name filter.
  struct Case {
    httplib::Params form;
    std::vector<std::string> ids;
  } cases[] = {
      {{{"roleName", tag}, {"selections", "all"}, {"pageNum", "1"}, {"pageSize", "1"}},
       {std::to_string(a), std::to_string(b)}},
      {{{"roleName", tag}, {"pageNum", "2"}, {"pageSize", "1"}}, {std::to_string(b)}},
      {{{"selections", std::to_string(b)}}, {std::to_string(b)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ids.size());
    ApiAnswer answer = admin_.PostForm("/system/role/export", c.form);
    // A successful export is a workbook, so the HTTP status is checked here where other tests
    // check the code of a JSON answer.
    ASSERT_EQ(answer.status, 200);
    excel::Rows rows = ReadWorkbookBytes(answer.body);
    // One header row plus one row per role. This has to be fatal, because the loop below indexes
    // rows by the expected count.
    ASSERT_EQ(rows.size(), c.ids.size() + 1) << answer.body.substr(0, 200);
    EXPECT_EQ(rows[0],
              (excel::Row{"角色编号", "角色名称", "显示顺序", "角色状态", "备注信息", "创建时间"}));
    // Row 0 is the header, so role i stands in row i + 1. Cells are compared as text, which is why
    // the expected ids are strings.
    for (size_t i = 0; i < c.ids.size(); ++i) EXPECT_EQ(excel::CellAt(rows[i + 1], 0), c.ids[i]);
  }
  excel::Rows all = ReadWorkbookBytes(
      admin_.PostForm("/system/role/export", {{"roleName", tag}, {"selections", "all"}}).body);
  // Header, a and b; the checks below index up to row 2.
  ASSERT_EQ(all.size(), 3u);
  // The stored codes are written as words: "0" becomes 正常 and "1" becomes 停用.
  EXPECT_EQ(excel::CellAt(all[1], 3), "正常");
  EXPECT_EQ(excel::CellAt(all[1], 4), "first");
  EXPECT_EQ(excel::CellAt(all[2], 3), "停用");
  // The creation time is not known beforehand, so its length alone is checked.
  EXPECT_EQ(excel::CellAt(all[2], 5).size(), 19u);
}

TEST_F(RoleRoutes, GrantListAndWithdrawUsers) {
  const std::string name = UniqueName("role_au");
  const int64_t role = CreateRole(name, {});
  const std::string user_name = UniqueName("au_user");
  const int64_t user = CreateUser(user_name, kPassword);

  ApiAnswer unallocated = admin_.Get(
      "/system/role/authUser/unallocatedList?pageNum=1&pageSize=10&userName=" + user_name +
      "&roleId=" + std::to_string(role));
  EXPECT_EQ(RowIds(unallocated, "userId"), std::vector<int64_t>{user});

  // Role and user ids travel in the query string, so the PUT body is an empty object.
  const std::string grant = "/system/role/authUser/selectAll?roleId=" + std::to_string(role) +
                            "&userIds=" + std::to_string(user);
  // The second grant is accepted and adds a second link row. The allocated list then shows the
  // user twice and counts 2.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(admin_.PutJson(grant, json::object()).code(), 200);
  EXPECT_EQ(Links(user, role), 2);
  EXPECT_EQ(OperLogRows("给角色[" + name + "]分配用户"), 2);

  ApiAnswer allocated = admin_.Get(
      "/system/role/authUser/allocatedList?pageNum=1&pageSize=10&roleId=" + std::to_string(role));
  EXPECT_EQ(RowIds(allocated, "userId"), (std::vector<int64_t>{user, user}));
  EXPECT_EQ(allocated.json["total"], 2);

  // The one-user withdrawal takes the role id as a JSON string of digits.
  ApiAnswer as_number =
      admin_.PutJson("/system/role/authUser/cancel", {{"roleId", role}, {"userId", user}});
  EXPECT_EQ(as_number.code(), 500);
  EXPECT_EQ(as_number.msg(), "参数 roleId 应为文本，收到的是数字 " + std::to_string(role));
  ApiAnswer letters =
      admin_.PutJson("/system/role/authUser/cancel", {{"roleId", "r1"}, {"userId", user}});
  // A string passes the type check but still has to hold an integer, which gives a message of its
  // own.
  EXPECT_EQ(letters.msg(), "参数 roleId 应为写成文本的整数，收到的是文本 \"r1\"");
  ApiAnswer cancelled = admin_.PutJson("/system/role/authUser/cancel",
                                       {{"roleId", std::to_string(role)}, {"userId", user}});
  EXPECT_EQ(cancelled.code(), 200) << cancelled.body;
  // One withdrawal removes both link rows left by the double grant.
  EXPECT_EQ(Links(user, role), 0);

  // Links the user again, as cancelAll would otherwise have nothing to remove.
  EXPECT_EQ(admin_.PutJson(grant, json::object()).code(), 200);
  ApiAnswer all = admin_.PutJson("/system/role/authUser/cancelAll?roleId=" + std::to_string(role) +
                                     "&userIds=" + std::to_string(user),
                                 json::object());
  EXPECT_EQ(all.code(), 200);
  EXPECT_EQ(Links(user, role), 0);
  // One row from the successful cancel and one from cancelAll; the two refused requests add none
  // under this role name.
  EXPECT_EQ(OperLogRows("给角色[" + name + "]取消授权"), 2);
}

TEST_F(RoleRoutes, GrantRoutesRefuseBadInput) {
  const int64_t role = CreateRole(UniqueName("role_bad"), {});
  // The first two cases name a role that does not exist. The third has a real role but a user list
  // with a part that is no number, and its message is left open.
  struct Case {
    std::string path;
    std::string msg;  // empty: only the code is checked
  } cases[] = {
      {"/system/role/authUser/selectAll?roleId=999999999&userIds=1", "角色不存在"},
      {"/system/role/authUser/cancelAll?roleId=999999999&userIds=1", "角色不存在"},
      {"/system/role/authUser/selectAll?roleId=" + std::to_string(role) + "&userIds=1,y", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ApiAnswer answer = admin_.PutJson(c.path, json::object());
    EXPECT_EQ(answer.code(), 500);
    if (!c.msg.empty()) {
      EXPECT_EQ(answer.msg(), c.msg);
    }
  }
  ApiAnswer missing =
      admin_.PutJson("/system/role/authUser/cancel", {{"roleId", "999999999"}, {"userId", 1}});
  EXPECT_EQ(missing.msg(), "角色不存在");
}

TEST_F(RoleRoutes, OnlyUserOneChangesTheUsersOfRoleOne) {
  Operator op;
  // The operator holds the permission for these routes, so the refusal comes from the rule about
  // role 1 and not from the gate.
  MakeOperator(op, {"system:role:user"});
  const int64_t target = CreateUser(UniqueName("su_target"), kPassword);
  ApiAnswer granted = op.client.PutJson(
      "/system/role/authUser/selectAll?roleId=1&userIds=" + std::to_string(target), json::object());
  EXPECT_EQ(granted.code(), 500);
  EXPECT_EQ(granted.msg(), "只有超级管理员可以调整超级管理员角色的用户");
  EXPECT_EQ(Links(target, 1), 0);
  ApiAnswer cancelled =
      op.client.PutJson("/system/role/authUser/cancel", {{"roleId", "1"}, {"userId", 1}});
  EXPECT_EQ(cancelled.code(), 500);
  // Relies on the database holding exactly one link between user 1 and role 1, and shows that the
  // refused withdrawal left it in place.
  EXPECT_EQ(Links(1, 1), 1);
}

TEST_F(RoleRoutes, GatesRefuseUsersWithoutThePermission) {
  Operator op;
  // No menus at all: the user is signed in but has no permission.
  MakeOperator(op, {});
  const std::vector<testing_support::RouteCall> cases = {
      {"GET", "/system/role/list"},
      {"GET", "/system/role/1"},
      {"POST", "/system/role"},
      {"PUT", "/system/role"},
      {"DELETE", "/system/role/999999999"},
      {"PUT", "/system/role/changeStatus"},
      {"POST", "/system/role/export"},
      {"PUT", "/system/role/authUser/selectAll"},
      {"GET", "/system/role/authUser/allocatedList"},
  };
  testing_support::ExpectRoutesRefused(op.client, cases);
}

TEST_F(RoleRoutes, GrantsDecideWhatUsersReachOnTheirNextRequest) {
  // The operator signs in once, here. The later answers change with the role alone, without a new
  // sign-in.
  Operator op;
  MakeOperator(op, {"system:role:list"});
  EXPECT_EQ(op.client.Get("/system/role/list?pageNum=1&pageSize=1").code(), 200);

  ApiAnswer revoked = admin_.PutJson(
      "/system/role",
      {{"roleId", op.role_id}, {"roleName", op.role_name}, {"menuIds", json::array()}});
  // Fatal, because the 601 expected next means nothing unless the grant was really withdrawn.
  ASSERT_EQ(revoked.code(), 200) << revoked.body;
  // The same request answered 200 a moment ago; 601 is the code for a signed-in user without the
  // permission.
  EXPECT_EQ(op.client.Get("/system/role/list?pageNum=1&pageSize=1").code(), 601);

  ApiAnswer restored =
      admin_.PutJson("/system/role", {{"roleId", op.role_id},
                                      {"roleName", op.role_name},
                                      {"menuIds", {MenuIdByPerms("system:role:list")}}});
  ASSERT_EQ(restored.code(), 200);
  EXPECT_EQ(op.client.Get("/system/role/list?pageNum=1&pageSize=1").code(), 200);

  // A disabled role grants nothing.
  ASSERT_EQ(
      admin_.PutJson("/system/role/changeStatus", {{"roleId", op.role_id}, {"status", "1"}}).code(),
      200);
  // The menu grant was restored above and is still there, so the disabled status alone causes this
  // refusal.
  EXPECT_EQ(op.client.Get("/system/role/list?pageNum=1&pageSize=1").code(), 601);
}

}  // namespace
