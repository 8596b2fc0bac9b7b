// The login log: one row per sign-in attempt and sign-out, and its administration routes.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/model/system/record_defaults.h"
#include "app/model/system/sys_logininfor.h"
#include "app/model/system/sys_oper_log.h"
#include "app/service/system/logininfor_service.h"
#include "common/excel/workbook_reader.h"
#include "common/types/redis_key.h"
#include "framework/dal/crud.h"
#include "framework/dal/gorm.h"
#include "framework/dal/redis.h"
#include "framework/datetime/datetime.h"
#include "support/api_test_support.h"

namespace {

using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::CreateRole;
using testing_support::CreateUser;
using testing_support::MenuIdByPerms;
using testing_support::UniqueName;

constexpr const char* kPassword = "log-pass";

// Oldest first, with info_id deciding between rows of the same time. A failed query gives an empty
// vector, just like a user without rows.
std::vector<model::SysLogininfor> RowsOf(const std::string& user_name) {
  auto rows = dal::Select<model::SysLogininfor>(
      *dal::GormDb(),
      "SELECT * FROM sys_logininfor WHERE user_name = ? ORDER BY login_time, info_id",
      dal::MakeArgs(user_name));
  return rows.ok() ? *rows : std::vector<model::SysLogininfor>{};
}

// The rows are written in the background: waits until at least count are there.
std::vector<model::SysLogininfor> WaitForRows(const std::string& user_name, size_t count) {
  std::vector<model::SysLogininfor> rows;
  // At most 200 polls 50 ms apart, about 10 seconds. After that the rows found so far are
  // returned, so callers check the size themselves; it may also exceed count.
  for (int i = 0; i < 200; ++i) {
    rows = RowsOf(user_name);
    if (rows.size() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return rows;
}

// Waits for the rows of a marker user written after the events under test: the writer's
// queue is worked in order, so once they are in, earlier rows are in too (or were dropped).
void Drain(ApiClient& client) {
  // A unique name lets the wait below recognise this attempt. The sign-in is meant to fail on its
  // captcha, which still writes a row.
  std::string marker = UniqueName("mark");
  client.Send("POST", "/login", R"({"username":")" + marker + R"(","uuid":"x","code":"y"})",
              "application/json");
  WaitForRows(marker, 1);
}

// Writes a row directly, without the background writer, so it is there on return and its time is
// the caller's choice. Returns the id the insert filled in. Every status other than "0" gets the
// failure message, also the "2" of the export test.
int64_t InsertRow(const std::string& user_name, const std::string& status,
                  const datetime::Datetime& time) {
  model::SysLogininfor row;
  row.user_name = user_name;
  row.ipaddr = "127.0.0.1";
  row.login_location = "内网地址";
  row.browser = "Chrome";
  row.os = "Linux";
  row.status = status;
  row.msg = status == "0" ? "登录成功" : "密码错误";
  row.login_time = time;
  auto inserted = model::InsertWithDefaults(*dal::GormDb(), row);
  EXPECT_TRUE(inserted.ok()) << (inserted.ok() ? "" : inserted.error());
  return row.info_id;
}

// admin_ is signed in before each test and calls the administration routes. client_ starts without
// a session and plays the user whose attempts are logged.
class LoginLog : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(admin_.LoginAsAdmin().empty()); }

  ApiClient admin_;
  ApiClient client_;
};

// ---- the rows written by the two gates ----

TEST_F(LoginLog, EveryAttemptAndSignOutLeavesARow) {
  std::string user = UniqueName("logged");
  ASSERT_GT(CreateUser(user, kPassword), 0);
  // The password is right and the captcha wrong, so the refusal and its row can come from the
  // captcha alone.
  nlohmann::json wrong_captcha = {
      {"username", user}, {"password", kPassword}, {"code", "x"}, {"uuid", "none"}};
  EXPECT_EQ(client_.PostJson("/login", wrong_captcha).msg(), "验证码错误");
  ASSERT_FALSE(client_.Login(user, kPassword).empty());
  // Has to follow the sign-in on the same client, since a sign-out without a session is refused
  // and leaves no row.
  EXPECT_EQ(client_.PostJson("/logout", nlohmann::json::object()).code(), 200);

  auto rows = WaitForRows(user, 3);
  // WaitForRows stops at three or more, so the exact size is checked here to catch an attempt
  // logged twice.
  ASSERT_EQ(rows.size(), 3u);
  struct Expected {
    const char* status;
    const char* msg;
  };
  // In message order: the writer's workers may insert rows that wait together in any order.
  const Expected expected[] = {{"0", "登录成功"}, {"0", "退出成功"}, {"1", "验证码错误"}};
  // The strings compare by their UTF-8 bytes: 登 starts with E7, 退 with E9 80 and 验 with E9 AA.
  // That gives signed in, signed out, captcha error, the order of expected.
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.msg < b.msg; });
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].status, expected[i].status);
    EXPECT_EQ(rows[i].msg, expected[i].msg);
    EXPECT_EQ(rows[i].ipaddr, "127.0.0.1");
    EXPECT_EQ(rows[i].login_location, "内网地址");
    EXPECT_FALSE(rows[i].login_time.IsZero());
  }
}

TEST_F(LoginLog, RefusedSignOutAndUnreadableBodyLeaveNoRow) {
  std::string user = UniqueName("norow");
  // The closing brace is missing, so the body cannot be parsed and no user name can be taken from
  // it.
  client_.Send("POST", "/login", "{\"username\":\"" + user + "\"", "application/json");
  // client_ never signed in during this test, so there is no session to end.
  ApiAnswer refused = client_.PostJson("/logout", nlohmann::json::object());
  EXPECT_EQ(refused.code(), 401);
  // Rows arrive late, so an empty result proves nothing until the writer has worked past these two
  // requests.
  Drain(client_);
  EXPECT_TRUE(RowsOf(user).empty());
}

TEST_F(LoginLog, OversizedTextsAreCutToTheirColumns) {
  // 名 takes 3 bytes, so filling up to 900 bytes gives at least 300 characters, more than the 255
  // kept. The unique part stands in front and survives the cut.
  std::string base = UniqueName("big");
  std::string user = base;
  while (user.size() < 300 * 3) user += "名";
  std::string agent = "Mozilla/5.0 " + std::string(2000, 'A');
  client_.Send("POST", "/login",
               nlohmann::json{{"username", user}, {"uuid", "x"}, {"code", "y"}}.dump(),
               "application/json", {{"User-Agent", agent}, {"X-Real-IP", std::string(500, '9')}});
  // The row is stored under the shortened name, so the lookup has to shorten it the same way; the
  // full name would never be found.
  std::string stored_name = service::ClampUtf8(user, 255);
  auto rows = WaitForRows(stored_name, 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].msg, "验证码错误");
  // The 500 digits of X-Real-IP are one byte each, so the size in bytes equals the 128 characters
  // kept.
  EXPECT_EQ(rows[0].ipaddr.size(), 128u);
  EXPECT_LE(rows[0].browser.size(), 255u);
}

// The limit counts characters, not bytes: two of "名字名字" are 6 bytes. A byte that is not valid
// UTF-8 becomes U+FFFD, written EF BF BD, and counts as one character.
TEST(LoginLogText, ClampCountsCharactersAndMendsBadBytes) {
  struct Case {
    std::string text;
    size_t max;
    std::string expected;
  };
  // The literal is split after \xff because a following b would be read as another hex digit. E5
  // 90 is the start of a three-byte character; both bytes are replaced separately, which gives two
  // marks.
  const Case cases[] = {
      {"abc", 5, "abc"},
      {"abcdef", 3, "abc"},
      {"名字名字", 2, "名字"},
      {"a\xff"
       "b",
       3,
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE5\x90", 5, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"", 3, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(service::ClampUtf8(c.text, c.max), c.expected);
  }
}

// ---- list ----

TEST_F(LoginLog, ListFiltersSortsAndSelects) {
  std::string prefix = UniqueName("lst");
  auto now = datetime::Datetime::Now();
  // The rows lie 10 seconds apart, so ordering by time has one right answer; a is the oldest and c
  // the newest.
  int64_t a = InsertRow(prefix + "_a", "0", now.Add(std::chrono::seconds(-30)));
  int64_t b = InsertRow(prefix + "_b", "1", now.Add(std::chrono::seconds(-20)));
  int64_t c = InsertRow(prefix + "_c", "0", now.Add(std::chrono::seconds(-10)));

  auto names = [](const ApiAnswer& answer) {
    std::vector<std::string> out;
    for (const auto& row : answer.json["rows"]) out.push_back(row["userName"]);
    return out;
  };
  // The filter is the common beginning of the three names, so it has to match parts of a name. The
  // unique prefix keeps the rows of other tests out of the totals.
  std::string base = "/system/logininfor/list?pageNum=1&pageSize=10&userName=" + prefix;

  ApiAnswer by_time = admin_.Get(base);
  ASSERT_EQ(by_time.code(), 200);
  EXPECT_EQ(by_time.json["total"], 3);
  // Without a sort column the newest row comes first.
  EXPECT_EQ(names(by_time),
            (std::vector<std::string>{prefix + "_c", prefix + "_b", prefix + "_a"}));
  const auto& first = by_time.json["rows"][0];
  EXPECT_EQ(first["infoId"], c);
  EXPECT_EQ(first["status"], "0");
  EXPECT_TRUE(first["loginTime"].is_string());

  EXPECT_EQ(names(admin_.Get(base + "&orderByColumn=userName&isAsc=ascending")),
            (std::vector<std::string>{prefix + "_a", prefix + "_b", prefix + "_c"}));
  // An unknown column is no error and the direction still applies. a, b, c is the ascending order
  // by time as well as by id.
  EXPECT_EQ(names(admin_.Get(base + "&orderByColumn=nonsense&isAsc=asc")),
            (std::vector<std::string>{prefix + "_a", prefix + "_b", prefix + "_c"}));
  EXPECT_EQ(names(admin_.Get(base + "&status=1")), (std::vector<std::string>{prefix + "_b"}));

  // Newest first, the pages of two are c, b and then a. total still counts the three matching
  // rows, not the one on this page.
  ApiAnswer page = admin_.Get("/system/logininfor/list?pageNum=2&pageSize=2&userName=" + prefix);
  EXPECT_EQ(page.json["total"], 3);
  EXPECT_EQ(names(page), (std::vector<std::string>{prefix + "_a"}));

  // The list reads "a, b,x" with real ids: the blank before the second id is tolerated and the x
  // is passed over. With selections given, total stays 0 although two rows come back.
  ApiAnswer selected =
      admin_.Get(base + "&selections=" + std::to_string(a) + ",%20" + std::to_string(b) + ",x");
  EXPECT_EQ(selected.json["total"], 0);
  EXPECT_EQ(names(selected).size(), 2u);

  ApiAnswer bad = admin_.Get("/system/logininfor/list?pageNum=first&userName=" + prefix);
  EXPECT_EQ(bad.code(), 500);
}

// ---- deleting ----

TEST_F(LoginLog, RemoveDeletesTheListedRows) {
  std::string user = UniqueName("rm");
  auto now = datetime::Datetime::Now();
  int64_t a = InsertRow(user, "0", now);
  int64_t b = InsertRow(user, "0", now);
  int64_t keep = InsertRow(user, "0", now);

  // One unreadable id refuses the whole list. The valid id in front of it must not be deleted
  // either, hence the three rows below.
  ApiAnswer bad = admin_.Delete("/system/logininfor/" + std::to_string(a) + ",x");
  EXPECT_EQ(bad.code(), 500);
  EXPECT_NE(bad.msg().find("转换失败"), std::string::npos) << bad.msg();
  EXPECT_EQ(RowsOf(user).size(), 3u);

  EXPECT_EQ(
      admin_.Delete("/system/logininfor/" + std::to_string(a) + "," + std::to_string(b)).code(),
      200);
  auto rows = RowsOf(user);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].info_id, keep);
}

TEST_F(LoginLog, CleanHistoryKeepsRecentRowsAndIsLogged) {
  std::string user = UniqueName("hist");
  auto now = datetime::Datetime::Now();
  // 40 and 20 days lie on either side of the 30 used below, so exactly one of the rows is old
  // enough to go.
  InsertRow(user, "0", now.AddDate(0, 0, -40));
  int64_t recent = InsertRow(user, "0", now.AddDate(0, 0, -20));

  // Zero, a negative number, a word and an empty value are refused alike, and so is the missing
  // parameter after the loop. None of them may delete a row.
  for (const char* days : {"0", "-3", "x", ""}) {
    SCOPED_TRACE(days);
    ApiAnswer refused = admin_.Delete(std::string("/system/logininfor/cleanHistory?days=") + days);
    EXPECT_EQ(refused.code(), 500);
    EXPECT_EQ(refused.msg(), "参数错误：天数必须为正整数");
  }
  EXPECT_EQ(admin_.Delete("/system/logininfor/cleanHistory").msg(), "参数错误：天数必须为正整数");
  EXPECT_EQ(RowsOf(user).size(), 2u);

  EXPECT_EQ(admin_.Delete("/system/logininfor/cleanHistory?days=30").code(), 200);
  auto rows = RowsOf(user);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].info_id, recent);
  // The title carries the number of days. The lower time limit, 2 seconds before the test began,
  // keeps out rows that earlier runs wrote under the same title.
  auto logged = dal::SelectInt(
      *dal::GormDb(),
      "SELECT COUNT(*) FROM sys_oper_log WHERE title = ? AND "
      "business_type = 7 AND oper_time >= ?",
      dal::MakeArgs(std::string("清理登录日志[保留30天内]"), now.Add(std::chrono::seconds(-2))));
  ASSERT_TRUE(logged.ok());
  EXPECT_GE(*logged, 1);
}

// The route takes no filter and empties the table for all users, so a test running at the same
// time on the same database would lose its rows too.
TEST_F(LoginLog, CleanDeletesEveryRow) {
  std::string user = UniqueName("clean");
  InsertRow(user, "0", datetime::Datetime::Now());
  InsertRow(user, "1", datetime::Datetime::Now());
  EXPECT_EQ(admin_.Delete("/system/logininfor/clean").code(), 200);
  EXPECT_TRUE(RowsOf(user).empty());
}

// ---- unlock ----

TEST_F(LoginLog, UnlockDeletesTheFailedPasswordCount) {
  std::string user = UniqueName("unl");
  // No such user is created: unlocking works on the Redis key, which is the common prefix followed
  // by the name. The 10 minutes let the key expire if the test stops early.
  std::string key = types::LoginPasswordErrorKey() + user;
  ASSERT_TRUE(dal::RedisDb()->Set(key, "5", std::chrono::minutes(10)).ok());
  ApiAnswer unlocked = admin_.Get("/system/logininfor/unlock/" + user);
  EXPECT_EQ(unlocked.code(), 200);
  EXPECT_EQ(unlocked.msg(), "成功");
  // Reading an absent key is not ok, which is how the deletion shows.
  EXPECT_FALSE(dal::RedisDb()->Get(key).ok());
  // A name that is not locked answers the same.
  EXPECT_EQ(admin_.Get("/system/logininfor/unlock/" + user).code(), 200);
}

// ---- export ----

TEST_F(LoginLog, ExportWritesTheSelectedRows) {
  std::string user = UniqueName("exp");
  // A fixed local time instead of now, so that the text of the time cell is known in advance.
  auto now = datetime::Datetime::FromLocal(2024, 3, 5, 14, 7, 9);
  int64_t ok = InsertRow(user, "0", now);
  int64_t failed = InsertRow(user, "1", now.Add(std::chrono::seconds(1)));
  // Status "2" has no label of its own and shows what the export writes for a value it does not
  // know.
  int64_t odd = InsertRow(user, "2", now.Add(std::chrono::seconds(2)));

  // Ordering by id ascending puts the rows in the order they were inserted, on which the row
  // numbers below depend.
  ApiAnswer answer =
      admin_.PostForm("/system/logininfor/export",
                      {{"userName", user},
                       {"selections", std::to_string(ok) + "," + std::to_string(failed) + "," +
                                          std::to_string(odd)},
                       {"orderByColumn", "infoId"},
                       {"isAsc", "ascending"}});
  ASSERT_EQ(answer.status, 200);
  // An xlsx file is a zip archive and starts with "PK". An error envelope would start with a brace
  // and is shown in the message.
  ASSERT_EQ(answer.body.substr(0, 2), "PK") << answer.body.substr(0, 200);
  EXPECT_NE(answer.headers.find("Content-Type")->second.find("spreadsheetml"), std::string::npos);

  std::string path =
      (std::filesystem::temp_directory_path() / (UniqueName("login_export_") + ".xlsx")).string();
  // The temporary stream is destroyed at the end of this statement, so the file is written out and
  // closed before it is opened for reading.
  std::ofstream(path, std::ios::binary) << answer.body;
  auto book = excel::Workbook::Open(path);
  ASSERT_TRUE(book.ok()) << book.error();
  auto rows = book->ReadRows(0);
  // Removed before the assertions on the rows, so a failure there leaves no file behind.
  std::filesystem::remove(path);
  ASSERT_TRUE(rows.ok()) << rows.error();
  // The heading and the three selected rows.
  ASSERT_EQ(rows->size(), 4u);
  EXPECT_EQ((*rows)[0], (excel::Row{"访问编号", "操作用户", "操作 IP", "操作地点", "操作系统",
                                    "浏览器", "状态", "描述", "访问时间"}));
  EXPECT_EQ(excel::CellAt((*rows)[1], 0), std::to_string(ok));
  EXPECT_EQ(excel::CellAt((*rows)[1], 1), user);
  EXPECT_EQ(excel::CellAt((*rows)[1], 6), "成功");
  EXPECT_EQ(excel::CellAt((*rows)[1], 8), "2024-03-05 14:07:09");
  EXPECT_EQ(excel::CellAt((*rows)[2], 6), "失败");
  // An unknown status is passed on as stored, while "0" and "1" are turned into words.
  EXPECT_EQ(excel::CellAt((*rows)[3], 6), "2");
}

// ---- gates of the routes ----

TEST_F(LoginLog, RoutesNeedTheirPermissions) {
  ApiClient plain;
  // This user gets no role, so none of the permissions. The name is reused below as the target of
  // the unlock route.
  const std::string user = testing_support::SignInNewUser(plain, "noperm", kPassword);
  ASSERT_FALSE(user.empty());
  const std::vector<testing_support::RouteCall> cases = {
      {"GET", "/system/logininfor/list"},
      {"POST", "/system/logininfor/export"},
      {"GET", "/system/logininfor/unlock/" + user},
      {"DELETE", "/system/logininfor/clean"},
      {"DELETE", "/system/logininfor/cleanHistory?days=1"},
      {"DELETE", "/system/logininfor/1"},
  };
  testing_support::ExpectRoutesRefused(plain, cases);

  // The role holds the list permission alone, to show that it opens the list and nothing else.
  int64_t role = CreateRole(UniqueName("lister"), {MenuIdByPerms("system:logininfor:list")});
  std::string lister = UniqueName("lister");
  ASSERT_GT(CreateUser(lister, kPassword, {role}), 0);
  ApiClient granted;
  ASSERT_FALSE(granted.Login(lister, kPassword).empty());
  EXPECT_EQ(granted.Get("/system/logininfor/list?pageNum=1&pageSize=1").code(), 200);
  // 601 is the answer to a signed-in user without the permission; a missing session gives 401, as
  // in the sign-out test.
  EXPECT_EQ(granted.Delete("/system/logininfor/clean").code(), 601);
}

}  // namespace
