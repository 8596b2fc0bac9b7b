// The user pages over real HTTP: list, detail, create, edit, status switch, removal and role
// assignment, the rules that protect user 1 and role 1, and concurrent creations of one name.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <latch>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/dal/gorm.h"
#include "framework/record/record.h"
#include "support/api_test_support.h"

namespace {

using nlohmann::json;
using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::CountRows;
using testing_support::CreateRole;
using testing_support::CreateUser;
using testing_support::MenuIdByPerms;
using testing_support::OperLogRows;
using testing_support::UniqueName;
using testing_support::UserIdByName;

// Shared by CreateUser, CreateThroughRoute and the later Login calls, so a test can sign in as an
// account it has just made.
constexpr const char* kPassword = "users-test-pass";
constexpr const char* kSuperUserRefusal = "超级管理员账号只能由超级管理员本人修改！";

// One sys_user row read straight from the database, so the tests compare what was stored and not
// what a route answered. The default user_id of 0 stands for a row that could not be read.
struct StoredUser {
  int64_t user_id = 0;
  std::string user_name;
  std::string nick_name;
  std::string email;
  std::string sex;
  std::string status;
  std::string avatar;
  std::string password;
  std::string create_by;
  std::string update_by;
  std::string remark;
};
// Boost.Describe exposes only the members listed here, so a field added to StoredUser has to be
// added to this list as well as to the SELECT in Stored.
BOOST_DESCRIBE_STRUCT(StoredUser, (),
                      (user_id, user_name, nick_name, email, sex, status, avatar, password,
                       create_by, update_by, remark))

struct RoleLinkRow {
  int64_t role_id = 0;
};
BOOST_DESCRIBE_STRUCT(RoleLinkRow, (), (role_id))

StoredUser Stored(int64_t id) {
  auto row = dal::SelectOne<StoredUser>(
      *dal::GormDb(),
      "SELECT user_id, user_name, nick_name, email, sex, status, avatar, password, create_by, "
      "update_by, remark FROM sys_user WHERE user_id = ?",
      dal::MakeArgs(id));
  // Without a row the caller gets a default StoredUser. The removal test depends on this: it takes
  // user_id 0 as the sign that the row is gone.
  return row.ok() ? *row : StoredUser{};
}

// Counting rows checks the stored outcome independently of the answers, which the race tests need:
// one success among many answers does not by itself prove that one row was written.
int64_t UsersNamed(const std::string& name) {
  return CountRows("SELECT COUNT(*) FROM sys_user WHERE user_name = ?", dal::MakeArgs(name));
}

// A multiset keeps repeated links apart: two rows with the same role_id count as two, which the
// create test checks by sending one role id twice. A plain set would hide the second row.
std::multiset<int64_t> RoleLinks(int64_t user_id) {
  auto rows = dal::Select<RoleLinkRow>(*dal::GormDb(),
                                       "SELECT role_id FROM sys_user_role WHERE user_id = ?",
                                       dal::MakeArgs(user_id));
  std::multiset<int64_t> out;
  if (rows.ok())
    for (const auto& row : *rows) out.insert(row.role_id);
  return out;
}

// Writes the link directly to the table, past the routes, because a request by the manager leaves
// role 1 out. A failed assertion here ends only this helper, not the test that called it.
void LinkRole(int64_t user_id, int64_t role_id) {
  auto done = dal::GormDb()->Exec("INSERT INTO sys_user_role (user_id, role_id) VALUES (?, ?)",
                                  dal::MakeArgs(user_id, role_id));
  ASSERT_TRUE(done.ok()) << done.error();
}

// No answer of the user pages may carry a password or its hash.
void ExpectNoPassword(const ApiAnswer& answer) {
  // The raw text is searched instead of the parsed JSON, so the key is found at whatever depth it
  // is nested.
  EXPECT_EQ(answer.body.find("\"password\""), std::string::npos) << answer.body;
  // "$2a$" is the prefix of a bcrypt hash, so this also catches a hash sent under some other key.
  EXPECT_EQ(answer.body.find("$2a$"), std::string::npos) << answer.body;
}

// Keeps the order of the array. Each element must have a numeric roleId, since get throws when the
// value is a string.
std::vector<int64_t> RoleIdsOf(const json& roles) {
  std::vector<int64_t> ids;
  for (const auto& role : roles) ids.push_back(role["roleId"].get<int64_t>());
  return ids;
}

bool Contains(const std::vector<int64_t>& ids, int64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// What one thread got back. Code 0 with an empty msg remains when no answer came or the answer was
// no JSON object, and the race tests then fail on it because the empty msg does not match the
// expected refusal.
struct Sent {
  int code = 0;
  std::string msg;
};

// Sends one request per body from as many threads at once. Each thread's connection is opened
// (and used once) beforehand, so that the requests meet at the server together rather than in
// the order their connections were accepted.
std::vector<Sent> SendAtOnce(const std::vector<std::string>& bodies, const std::string& method,
                             const std::string& path, const std::string& token) {
  const httplib::Headers headers = {{"Authorization", "Bearer " + token}};
  std::vector<std::unique_ptr<httplib::Client>> clients;
  for (size_t i = 0; i < bodies.size(); ++i) {
    auto client =
        std::make_unique<httplib::Client>("127.0.0.1", testing_support::ApiServer::Get().port());
    // Keep-alive is what lets the burst reuse the connection opened by the warm-up request;
    // without it each thread would have to connect again at the moment of the race.
    client->set_keep_alive(true);
    client->set_read_timeout(std::chrono::seconds(120));
    // The warm-up goes to the profile page, which needs a sign-in but none of the user
    // permissions. The check is an EXPECT because the fatal ASSERT macros cannot be used in a
    // function that returns a value.
    auto warm = client->Get("/api/system/user/profile", headers);
    EXPECT_TRUE(warm) << "connection " << i;
    clients.push_back(std::move(client));
  }
  // Sized before any thread starts, so the vector never reallocates and each thread writes only
  // its own element; that is why no lock is needed.
  std::vector<Sent> answers(bodies.size());
  // The count must equal the number of threads. With fewer arrivals, every thread would wait at
  // the latch for ever.
  std::latch start(static_cast<std::ptrdiff_t>(bodies.size()));
  std::vector<std::thread> threads;
  for (size_t i = 0; i < bodies.size(); ++i) {
    // The index is captured by value because the loop goes on changing it. The rest is captured by
    // reference, which holds because all threads are joined before the function returns.
    threads.emplace_back([&, i] {
      httplib::Request request;
      request.method = method;
      request.path = path;
      request.headers = headers;
      request.headers.emplace("Content-Type", "application/json");
      request.body = bodies[i];
      // The request is fully built before this point, so only the sending itself is left once the
      // last thread arrives.
      start.arrive_and_wait();
      auto result = clients[i]->send(request);
      // Leaving early cannot block the others, since this thread has already arrived at the latch.
      if (!result) return;
      // Parsing must not throw here: an exception that leaves a thread function ends the whole
      // test process. Unreadable text gives a discarded value, which is_object turns away.
      auto parsed = json::parse(result->body, nullptr, /*allow_exceptions=*/false);
      if (parsed.is_object()) {
        answers[i].code = parsed.value("code", 0);
        answers[i].msg = parsed.value("msg", "");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  return answers;
}

// Sets up one manager account for the whole suite, next to the admin_ client that acts as user 1.
// Comparing the two shows which rules depend on being user 1 and which on permissions. The manager
// is shared by the tests, so no test may leave it with another password, role or status.
class UserRoutes : public testing_support::AdminSuite {
 protected:
  static void SetUpTestSuite() {
    // This static method hides the one in the base class, so the base setup runs only because it
    // is called here.
    AdminSuite::SetUpTestSuite();

    // A user administrator who is not user 1: every user permission but the import.
    std::vector<int64_t> menus;
    for (const char* perm : {"system:user:list", "system:user:add", "system:user:edit",
                             "system:user:remove", "system:user:role", "system:user:resetPwd",
                             "system:user:editPwd", "system:user:export"}) {
      int64_t menu = MenuIdByPerms(perm);
      // Stops the setup at a permission that has no menu; otherwise the manager would lack it and
      // the tests would fail later with a less clear refusal.
      ASSERT_GT(menu, 0) << perm;
      menus.push_back(menu);
    }
    manager_role_ = CreateRole(UniqueName("users_mgr_role_"), menus);
    // A role without menus grants nothing, so it serves both as a harmless link target and as the
    // role of the account that must be refused everywhere.
    plain_role_ = CreateRole(UniqueName("users_plain_role_"), {});
    manager_name_ = UniqueName("users_mgr_");
    manager_id_ = CreateUser(manager_name_, kPassword, {manager_role_});
    manager_ = new ApiClient();
    // Login is taken to have failed when it returns an empty string. The signed-in client then
    // serves all tests of the suite.
    ASSERT_FALSE(manager_->Login(manager_name_, kPassword).empty());
  }
  static void TearDownTestSuite() {
    AdminSuite::TearDownTestSuite();
    // Also works when the setup stopped before the client was made, because deleting a null
    // pointer does nothing.
    delete manager_;
    manager_ = nullptr;
  }

  // Sends a creation with the three basic fields and merges extra over them. A key in extra
  // replaces the default, as {"password", 73 letters} does in the create test, and a new key such
  // as roleIds is added. The argument must be a JSON object, because update throws on other kinds.
  static ApiAnswer CreateThroughRoute(ApiClient& client, const std::string& name,
                                      const json& extra = json::object()) {
    json body = {{"userName", name}, {"nickName", "nick " + name}, {"password", kPassword}};
    body.update(extra);
    return client.PostJson("/system/user", body);
  }

  static ApiClient* manager_;
  // Expected in create_by and update_by of the rows that the manager writes.
  static std::string manager_name_;
  static int64_t manager_id_;
  static int64_t manager_role_;
  static int64_t plain_role_;
};

ApiClient* UserRoutes::manager_ = nullptr;
std::string UserRoutes::manager_name_;
int64_t UserRoutes::manager_id_ = 0;
int64_t UserRoutes::manager_role_ = 0;
int64_t UserRoutes::plain_role_ = 0;

TEST_F(UserRoutes, ListFiltersAndSelectsUsers) {
  const std::string prefix = UniqueName("users_list_");
  std::vector<int64_t> ids;
  // Three users share the prefix, so with pages of two the first page holds a and b, the second
  // holds c, and the total stays 3 whatever else the table contains.
  for (const char* tail : {"a", "b", "c"}) ids.push_back(CreateUser(prefix + tail, kPassword));

  ApiAnswer all = admin_->Get("/system/user/list?pageNum=1&pageSize=2&userName=" + prefix);
  ASSERT_EQ(all.code(), 200) << all.body;
  EXPECT_EQ(all.json["total"], 3);
  ASSERT_EQ(all.json["rows"].size(), 2u);
  EXPECT_EQ(all.json["rows"][0]["userId"], ids[0]);
  EXPECT_EQ(all.json["rows"][0]["userName"], prefix + "a");
  EXPECT_FALSE(all.json["rows"][0].contains("avatar"));
  ExpectNoPassword(all);

  ApiAnswer page2 = admin_->Get("/system/user/list?pageNum=2&pageSize=2&userName=" + prefix);
  ASSERT_EQ(page2.json["rows"].size(), 1u);
  EXPECT_EQ(page2.json["rows"][0]["userId"], ids[2]);

  // Listed ids are read unpaged, without a total; items that are no integers are skipped.
  ApiAnswer picked =
      admin_->Get("/system/user/list?pageSize=1&userName=" + prefix +
                  "&selections=" + std::to_string(ids[0]) + ",x,%20" + std::to_string(ids[2]));
  // The request asks for pageSize=1 yet expects two rows, which shows that paging is off. Of the
  // three items the "x" is dropped, while the last id is accepted in spite of the space (%20)
  // before it.
  ASSERT_EQ(picked.code(), 200);
  EXPECT_EQ(picked.json["total"], 0);
  ASSERT_EQ(picked.json["rows"].size(), 2u);
  EXPECT_EQ(picked.json["rows"][1]["userId"], ids[2]);

  ApiAnswer status = admin_->Get("/system/user/list?pageSize=10&status=1&userName=" + prefix);
  EXPECT_EQ(status.json["total"], 0);
  // One end of the login-time range alone applies no filter.
  ApiAnswer half =
      admin_->Get("/system/user/list?pageSize=10&loginDateBegin=2999-01-01&userName=" + prefix);
  // A begin date in 2999 would shut out all three users if it were applied alone, so a total of 3
  // shows that it was ignored. With the end date added the total falls to 0.
  EXPECT_EQ(half.json["total"], 3);
  ApiAnswer both = admin_->Get(
      "/system/user/list?pageSize=10&loginDateBegin=2999-01-01&loginDateEnd=2999-12-31&userName=" +
      prefix);
  EXPECT_EQ(both.json["total"], 0);

  ApiAnswer bad = admin_->Get("/system/user/list?pageNum=x");
  EXPECT_EQ(bad.code(), 500);
}

TEST_F(UserRoutes, DetailShowsTheUserAndTheRoleChoices) {
  // With no id after the slash the answer carries only the role choices and no user. Role 1 is
  // left out of them even when user 1 asks.
  ApiAnswer fresh = admin_->Get("/system/user/");
  ASSERT_EQ(fresh.code(), 200) << fresh.body;
  EXPECT_FALSE(fresh.json.contains("data"));
  EXPECT_FALSE(fresh.json.contains("roleIds"));
  EXPECT_FALSE(Contains(RoleIdsOf(fresh.json["roles"]), 1));
  EXPECT_TRUE(Contains(RoleIdsOf(fresh.json["roles"]), plain_role_));

  ApiAnswer super_user = admin_->Get("/system/user/1");
  ASSERT_EQ(super_user.code(), 200);
  EXPECT_EQ(super_user.json["data"]["userId"], 1);
  EXPECT_EQ(super_user.json["data"]["admin"], true);
  EXPECT_TRUE(Contains(RoleIdsOf(super_user.json["roles"]), 1));
  EXPECT_TRUE(Contains(super_user.json["roleIds"].get<std::vector<int64_t>>(), 1));
  ExpectNoPassword(super_user);

  const std::string name = UniqueName("users_detail_");
  int64_t id = CreateUser(name, kPassword, {plain_role_});
  ApiAnswer one = manager_->Get("/system/user/" + std::to_string(id));
  ASSERT_EQ(one.code(), 200);
  EXPECT_EQ(one.json["data"]["userName"], name);
  EXPECT_EQ(one.json["data"]["admin"], false);
  EXPECT_EQ(one.json["roleIds"], json::array({plain_role_}));
  EXPECT_EQ(RoleIdsOf(one.json["data"]["roles"]), std::vector<int64_t>{plain_role_});
  EXPECT_FALSE(Contains(RoleIdsOf(one.json["roles"]), 1));
  ExpectNoPassword(one);

  // An unknown id is not an error here: the answer is still 200, with a user whose id is 0 and
  // whose name is empty.
  ApiAnswer missing = admin_->Get("/system/user/987654321");
  ASSERT_EQ(missing.code(), 200);
  EXPECT_EQ(missing.json["data"]["userId"], 0);
  EXPECT_EQ(missing.json["data"]["userName"], "");
  EXPECT_EQ(missing.json["roleIds"], json::array());

  // Without the closing slash there is no such row.
  EXPECT_EQ(admin_->Get("/system/user").status, 404);
}

TEST_F(UserRoutes, CreateStoresTheUserItsRolesAndOneLogRow) {
  const std::string name = UniqueName("users_create_");
  ApiAnswer created = CreateThroughRoute(
      *manager_, name,
      {{"status", ""}, {"sex", ""}, {"remark", "r"}, {"roleIds", {plain_role_, plain_role_}}});
  ASSERT_EQ(created.code(), 200) << created.body;
  EXPECT_EQ(created.msg(), "成功");
  StoredUser user = Stored(UserIdByName(name));
  // Status and sex were sent as empty strings, and creation turns both into "0". Editing differs:
  // a status left out there is stored empty.
  EXPECT_EQ(user.status, "0");
  EXPECT_EQ(user.sex, "0");
  EXPECT_EQ(user.remark, "r");
  EXPECT_EQ(user.create_by, manager_name_);
  // rfind with start position 0 can match only at the beginning, so this is a prefix test: a
  // bcrypt hash with cost 10.
  EXPECT_EQ(user.password.rfind("$2a$10$", 0), 0u);
  // The repeated role id in the request is not merged, so two link rows are expected.
  EXPECT_EQ(RoleLinks(user.user_id), (std::multiset<int64_t>{plain_role_, plain_role_}));
  // The log title joins user name and nick name with an underscore. The nick name is "nick " plus
  // the name, so a user X gives [X_nick X].
  EXPECT_EQ(OperLogRows("用户新增[" + name + "_nick " + name + "]"), 1);

  // Signing in proves that the stored hash belongs to the password that was sent, which the prefix
  // test alone cannot show.
  ApiClient signed_in;
  EXPECT_FALSE(signed_in.Login(name, kPassword).empty());

  ApiAnswer again = CreateThroughRoute(*manager_, name);
  EXPECT_EQ(again.code(), 500);
  EXPECT_EQ(again.msg(), "新增用户 " + name + " 失败，该用户名已经存在！");
  EXPECT_EQ(UsersNamed(name), 1);

  // bcrypt takes at most 72 bytes, so 73 letters is the shortest password over the limit.
  ApiAnswer too_long = CreateThroughRoute(*manager_, UniqueName("users_long_"),
                                          {{"password", std::string(73, 'p')}});
  EXPECT_EQ(too_long.code(), 500);

  ApiAnswer unreadable = manager_->Send("POST", "/system/user", "{", "application/json");
  EXPECT_EQ(unreadable.code(), 500);
  ApiAnswer wrong_kind = manager_->PostJson("/system/user", {{"userName", 5}});
  EXPECT_EQ(wrong_kind.code(), 500);
}

TEST_F(UserRoutes, ConcurrentCreationsOfOneNameStoreOneUser) {
  // Bursts of identical creations; several rounds, since an unguarded check-then-insert loses
  // only some of them.
  constexpr int kRounds = 3;
  // Of the 32 answers in each round one must be a success and the other 31 the refusal for a taken
  // name.
  constexpr int kRequests = 32;
  for (int round = 0; round < kRounds; ++round) {
    const std::string name = UniqueName("users_race_");
    SCOPED_TRACE(name);
    const std::string body =
        json{{"userName", name}, {"nickName", "n"}, {"password", kPassword}}.dump();
    // The path carries the /api prefix because SendAtOnce uses httplib directly, while the paths
    // given to ApiClient leave it out.
    std::vector<Sent> answers = SendAtOnce(std::vector<std::string>(kRequests, body), "POST",
                                           "/api/system/user", admin_->token());
    int succeeded = 0;
    for (const Sent& answer : answers) {
      if (answer.code == 200) {
        ++succeeded;
      } else {
        EXPECT_EQ(answer.msg, "新增用户 " + name + " 失败，该用户名已经存在！");
      }
    }
    EXPECT_EQ(succeeded, 1);
    EXPECT_EQ(UsersNamed(name), 1);
  }
}

TEST_F(UserRoutes, ConcurrentRenamesToOneNameStoreOne) {
  const std::string name = UniqueName("users_rename_race_");
  constexpr int kRequests = 16;
  std::vector<std::string> bodies;
  for (int i = 0; i < kRequests; ++i) {
    // The users are made before the burst, so only the renames race. Each body names a different
    // user but the same new name, so 1 of 16 may succeed and 15 must be refused.
    int64_t id = CreateUser(UniqueName("users_rr_"), kPassword);
    bodies.push_back(
        json{{"userId", id}, {"userName", name}, {"nickName", "n"}, {"status", "0"}}.dump());
  }
  std::vector<Sent> answers = SendAtOnce(bodies, "PUT", "/api/system/user", admin_->token());
  int succeeded = 0;
  for (const Sent& answer : answers) {
    if (answer.code == 200) {
      ++succeeded;
    } else {
      EXPECT_EQ(answer.msg, "修改用户 " + name + " 失败，该用户名已经存在！");
    }
  }
  EXPECT_EQ(succeeded, 1);
  EXPECT_EQ(UsersNamed(name), 1);
}

TEST_F(UserRoutes, TheSuperRoleIsLinkedOnlyWhenUserOneAsks) {
  // A request from another administrator leaves role 1 out, on create, edit and assignment.
  const std::string by_manager = UniqueName("users_role1_m_");
  ASSERT_EQ(CreateThroughRoute(*manager_, by_manager, {{"roleIds", {1, plain_role_}}}).code(), 200);
  int64_t id = UserIdByName(by_manager);
  // Roles 1 and plain_role_ were sent and the request succeeded, but only the second was linked:
  // role 1 is dropped silently and not refused.
  EXPECT_EQ(RoleLinks(id), std::multiset<int64_t>{plain_role_});

  ASSERT_EQ(
      manager_
          ->PutJson("/system/user",
                    {{"userId", id}, {"userName", by_manager}, {"status", "0"}, {"roleIds", {1}}})
          .code(),
      200);
  // The edit sent role 1 alone. With it left out the list is empty, and an empty list removes the
  // link that was there.
  EXPECT_EQ(RoleLinks(id), std::multiset<int64_t>{});

  ASSERT_EQ(manager_
                ->Send("PUT",
                       "/system/user/authRole?userId=" + std::to_string(id) + "&roleIds=1," +
                           std::to_string(plain_role_),
                       "", "")
                .code(),
            200);
  EXPECT_EQ(RoleLinks(id), std::multiset<int64_t>{plain_role_});

  // A link to role 1 that user 1 made stays when another administrator saves the user.
  LinkRole(id, 1);
  // The user now holds plain_role_ and role 1. Saving with an empty list must remove the first and
  // keep the second, so the set goes from {plain_role_, 1} to {1}.
  ASSERT_EQ(manager_
                ->PutJson("/system/user", {{"userId", id},
                                           {"userName", by_manager},
                                           {"status", "0"},
                                           {"roleIds", json::array()}})
                .code(),
            200);
  EXPECT_EQ(RoleLinks(id), std::multiset<int64_t>{1});

  // User 1 links and unlinks role 1 as asked.
  const std::string by_admin = UniqueName("users_role1_a_");
  ASSERT_EQ(CreateThroughRoute(*admin_, by_admin, {{"roleIds", {1}}}).code(), 200);
  int64_t admin_made = UserIdByName(by_admin);
  EXPECT_EQ(RoleLinks(admin_made), std::multiset<int64_t>{1});
  // Here the arguments travel in a form body, while the manager's calls put them in the query; the
  // route has to read both. Role 1 is not in the list, so its link goes.
  ASSERT_EQ(
      admin_
          ->Send("PUT", "/system/user/authRole",
                 "userId=" + std::to_string(admin_made) + "&roleIds=" + std::to_string(plain_role_),
                 "application/x-www-form-urlencoded")
          .code(),
      200);
  EXPECT_EQ(RoleLinks(admin_made), std::multiset<int64_t>{plain_role_});
}

TEST_F(UserRoutes, EditWritesTheFormAndKeepsOrReplacesRoles) {
  const std::string name = UniqueName("users_edit_");
  int64_t id = CreateUser(name, kPassword, {plain_role_});
  // Kept to show that the edit form cannot change the password: the form below carries one, and
  // the hash must stay as it was.
  const std::string hash = Stored(id).password;

  json form = {{"userId", id},        {"userName", name},      {"nickName", "edited"},
               {"email", "e@x.test"}, {"password", "ignored"}, {"status", "0"},
               {"sex", "1"}};
  ApiAnswer edited = manager_->PutJson("/system/user", form);
  ASSERT_EQ(edited.code(), 200) << edited.body;
  StoredUser user = Stored(id);
  EXPECT_EQ(user.nick_name, "edited");
  EXPECT_EQ(user.email, "e@x.test");
  EXPECT_EQ(user.sex, "1");
  EXPECT_EQ(user.update_by, manager_name_);
  EXPECT_EQ(user.password, hash);
  // The form had no roleIds key, which means the roles are kept. An empty array, sent next, means
  // that all are removed.
  EXPECT_EQ(RoleLinks(id), std::multiset<int64_t>{plain_role_});
  EXPECT_EQ(OperLogRows("用户修改[" + name + "_edited]"), 1);

  form["roleIds"] = json::array();
  ASSERT_EQ(manager_->PutJson("/system/user", form).code(), 200);
  EXPECT_TRUE(RoleLinks(id).empty());

  // A status left out is stored empty, and the user can no longer sign in.
  form.erase("status");
  form.erase("roleIds");
  ASSERT_EQ(manager_->PutJson("/system/user", form).code(), 200);
  EXPECT_EQ(Stored(id).status, "");

  const std::string other = UniqueName("users_edit_other_");
  CreateUser(other, kPassword);
  // The same form is used again and has lost status and roleIds by now, so the rename cases below
  // change only the name.
  form["userName"] = other;
  ApiAnswer taken = manager_->PutJson("/system/user", form);
  EXPECT_EQ(taken.code(), 500);
  EXPECT_EQ(taken.msg(), "修改用户 " + other + " 失败，该用户名已经存在！");
  EXPECT_EQ(Stored(id).user_name, name);

  const std::string renamed = UniqueName("users_edit_new_");
  form["userName"] = renamed;
  ASSERT_EQ(manager_->PutJson("/system/user", form).code(), 200);
  EXPECT_EQ(Stored(id).user_name, renamed);

  ApiAnswer missing = manager_->PutJson("/system/user", {{"userId", 987654321}});
  EXPECT_EQ(missing.msg(), "用户不存在");
}

TEST_F(UserRoutes, ChangeStatusStoresTheTextAndLogsItsWord) {
  const std::string name = UniqueName("users_status_");
  int64_t id = CreateUser(name, kPassword);
  struct Case {
    const char* status;
    const char* word;
  };
  // Any text is stored as sent, even "2", which has no word of its own and is logged as unknown
  // with its value in brackets. The last case puts the user back to "0".
  for (const Case& c : {Case{"1", "停用"}, Case{"2", "未知状态(2)"}, Case{"0", "启用"}}) {
    SCOPED_TRACE(c.status);
    ApiAnswer answer =
        manager_->PutJson("/system/user/changeStatus", {{"userId", id}, {"status", c.status}});
    ASSERT_EQ(answer.code(), 200) << answer.body;
    EXPECT_EQ(Stored(id).status, c.status);
    // The name appears twice because a user made by CreateUser has its own name as nick name.
    EXPECT_EQ(OperLogRows("设置用户[" + name + "_" + name + "]的账号状态为：" + c.word), 1);
  }
  EXPECT_EQ(manager_->PutJson("/system/user/changeStatus", {{"userId", 987654321}}).msg(),
            "用户不存在");
}

TEST_F(UserRoutes, OnlyUserOneChangesUserOne) {
  // Taken before the refused requests, to prove afterwards that none of them changed user 1 in
  // spite of the refusal, and to give the final edit its own values to write back.
  const StoredUser before = Stored(1);
  struct Case {
    const char* method;
    const char* path;
    json body;
  };
  // The batch reset lists the manager's own id before user 1. The whole batch must be refused, and
  // the sign-in further down shows that the manager's password was not reset on the way.
  const Case cases[] = {
      {"PUT", "/system/user", {{"userId", 1}, {"userName", "admin"}, {"nickName", "x"}}},
      {"PUT", "/system/user/changeStatus", {{"userId", 1}, {"status", "1"}}},
      {"PUT", "/system/user/resetPwd", {{"userId", 1}, {"password", "taken-over"}}},
      {"PUT", "/system/user/resetPwdBatchByIds", {{"ids", {manager_id_, 1}}, {"password", "p"}}},
      {"PUT", "/system/user/deleteUserAvatar", {{"userId", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ApiAnswer answer = manager_->Send(c.method, c.path, c.body.dump(), "application/json");
    EXPECT_EQ(answer.code(), 500);
    EXPECT_EQ(answer.msg(), kSuperUserRefusal);
  }
  // Kept out of the table because this route takes its arguments from the query and not from a
  // JSON body.
  ApiAnswer roles = manager_->Send("PUT", "/system/user/authRole?userId=1&roleIds=", "", "");
  EXPECT_EQ(roles.msg(), kSuperUserRefusal);

  const StoredUser after = Stored(1);
  EXPECT_EQ(after.nick_name, before.nick_name);
  EXPECT_EQ(after.status, before.status);
  EXPECT_EQ(after.password, before.password);
  EXPECT_EQ(RoleLinks(1).count(1), 1u);
  ApiClient manager_signed_in;
  EXPECT_FALSE(manager_signed_in.Login(manager_name_, kPassword).empty());

  // User 1 itself may: its own values written back unchanged.
  ApiAnswer own = admin_->PutJson("/system/user/changeStatus", {{"userId", 1}, {"status", "0"}});
  EXPECT_EQ(own.code(), 200) << own.body;
  ApiAnswer own_form = admin_->PutJson("/system/user", {{"userId", 1},
                                                        {"userName", before.user_name},
                                                        {"nickName", before.nick_name},
                                                        {"email", before.email},
                                                        {"sex", before.sex},
                                                        {"status", "0"},
                                                        {"remark", before.remark}});
  EXPECT_EQ(own_form.code(), 200) << own_form.body;
}

TEST_F(UserRoutes, RemoveRefusesUserOneAndOneselfAndTakesLinksAlong) {
  const std::string name = UniqueName("users_remove_");
  int64_t id = CreateUser(name, kPassword, {plain_role_});
  const std::string ids = std::to_string(id);
  // Gives the user a row in a second table, so the test can show that removal clears this one as
  // well as the role links.
  ASSERT_TRUE(dal::GormDb()
                  ->Exec("INSERT INTO sys_annountcement_send (annt_id, user_id) VALUES (0, ?)",
                         dal::MakeArgs(id))
                  .ok());

  struct Case {
    std::string path;
    std::string msg;
  };
  // Each list starts with a removable user and ends with an item that is refused. The user must
  // still exist after the loop, so the whole list has to be checked before anything is deleted.
  const Case refusals[] = {
      {ids + ",1", "超级管理员无法删除！"},
      {ids + "," + std::to_string(manager_id_), "当前用户无法删除！"},
      {ids + ",abc", "abc转换失败：strconv.ParseInt: parsing \"abc\": invalid syntax"},
  };
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.path);
    ApiAnswer answer = manager_->Delete("/system/user/" + c.path);
    EXPECT_EQ(answer.code(), 500);
    EXPECT_EQ(answer.msg(), c.msg);
  }
  EXPECT_EQ(Stored(id).user_id, id);

  // An id without a user does not make the removal fail, and the log title names only the user
  // that was really removed.
  ApiAnswer removed = manager_->Delete("/system/user/" + ids + ",987654321");
  ASSERT_EQ(removed.code(), 200) << removed.body;
  EXPECT_EQ(Stored(id).user_id, 0);
  EXPECT_TRUE(RoleLinks(id).empty());
  EXPECT_EQ(
      CountRows("SELECT COUNT(*) FROM sys_annountcement_send WHERE user_id = ?", dal::MakeArgs(id)),
      0);
  EXPECT_EQ(OperLogRows("删除用户[" + name + "]"), 1);
}

TEST_F(UserRoutes, AuthRolePageFlagsTheHeldRoles) {
  const std::string name = UniqueName("users_authrole_");
  int64_t id = CreateUser(name, kPassword, {plain_role_});
  ApiAnswer page = manager_->Get("/system/user/authRole/" + std::to_string(id));
  ASSERT_EQ(page.code(), 200) << page.body;
  EXPECT_EQ(page.json["user"]["userName"], name);
  ExpectNoPassword(page);
  // An empty role list would pass the loop without a single check; this flag makes sure that the
  // held role was in it.
  bool seen = false;
  for (const auto& role : page.json["roles"]) {
    EXPECT_NE(role["roleId"], 1);
    EXPECT_EQ(role["flag"], role["roleId"] == plain_role_);
    seen = seen || role["roleId"] == plain_role_;
  }
  EXPECT_TRUE(seen);

  ApiAnswer super_user = admin_->Get("/system/user/authRole/1");
  EXPECT_EQ(super_user.json["user"]["admin"], true);
  EXPECT_TRUE(Contains(RoleIdsOf(super_user.json["roles"]), 1));
  // User 1 does hold role 1, yet the page is expected to flag no role at all for this user.
  for (const auto& role : super_user.json["roles"]) EXPECT_EQ(role["flag"], false);

  ApiAnswer saved = manager_->Send("PUT",
                                   "/system/user/authRole?userId=" + std::to_string(id) +
                                       "&roleIds=" + std::to_string(manager_role_),
                                   "", "");
  ASSERT_EQ(saved.code(), 200) << saved.body;
  EXPECT_EQ(RoleLinks(id), std::multiset<int64_t>{manager_role_});
  EXPECT_EQ(OperLogRows("给用户[" + name + "_" + name + "]分配角色"), 1);

  // An empty roleIds value is valid and takes away every role, unlike "2,x" below, where the item
  // that is no number is refused by name.
  ApiAnswer emptied =
      manager_->Send("PUT", "/system/user/authRole?roleIds=&userId=" + std::to_string(id), "", "");
  ASSERT_EQ(emptied.code(), 200);
  EXPECT_TRUE(RoleLinks(id).empty());

  ApiAnswer bad = manager_->Send(
      "PUT", "/system/user/authRole?roleIds=2,x&userId=" + std::to_string(id), "", "");
  EXPECT_EQ(bad.msg(), "x转换失败：strconv.ParseInt: parsing \"x\": invalid syntax");
  EXPECT_EQ(manager_->Send("PUT", "/system/user/authRole?userId=987654321&roleIds=", "", "").msg(),
            "用户不存在");
}

TEST_F(UserRoutes, GatesRefuseUsersWithoutThePermission) {
  const std::string name = UniqueName("users_nobody_");
  CreateUser(name, kPassword, {plain_role_});
  ApiClient nobody;
  ASSERT_FALSE(nobody.Login(name, kPassword).empty());
  // The caller is signed in but its only role has no menus, so a refusal here can come only from
  // the missing permission.
  const std::vector<testing_support::RouteCall> cases = {
      {"GET", "/system/user/list"},
      {"GET", "/system/user/"},
      {"GET", "/system/user/1"},
      {"POST", "/system/user"},
      {"PUT", "/system/user"},
      {"DELETE", "/system/user/5"},
      {"PUT", "/system/user/changeStatus"},
      {"GET", "/system/user/authRole/1"},
      {"PUT", "/system/user/authRole"},
      {"POST", "/system/user/userAvatar"},
      {"PUT", "/system/user/deleteUserAvatar"},
      {"PUT", "/system/user/resetPwd"},
      {"PUT", "/system/user/editUserPwdById"},
      {"PUT", "/system/user/resetPwdBatchByIds"},
      {"POST", "/system/user/importData"},
  };
  testing_support::ExpectRoutesRefused(nobody, cases);
  // Checked apart from the table because the export is sent as a form. Code 601 means signed in
  // without the permission; the anonymous client below gets 401 instead.
  ApiAnswer export_rows = nobody.PostForm("/system/user/export", {});
  EXPECT_EQ(export_rows.code(), 601);
  // The profile page must stay open to any signed-in user, which also proves that this session is
  // valid and that the refusals above were not caused by a failed sign-in.
  ApiAnswer profile = nobody.Get("/system/user/profile");
  EXPECT_EQ(profile.code(), 200);
  ApiClient anonymous;
  EXPECT_EQ(anonymous.Get("/system/user/list").code(), 401);
}

}  // namespace
