/*
 * Runs the whole API inside the test process and gives tests the means to call it and to prepare
 * and check its data. The first ApiClient starts the one ApiServer, whose constructor sets up
 * configuration, super user and engine before it listens. Requests then travel over real loopback
 * HTTP and come back as an ApiAnswer, while the row helpers reach the database directly through
 * dal. Server, database and configuration are shared by the tests of a binary, so a change to them
 * reaches the tests that follow.
 */
#include "support/api_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "app/model/system/record_defaults.h"
#include "app/model/system/sys_role.h"
#include "app/model/system/sys_role_menu.h"
#include "app/model/system/sys_user.h"
#include "app/model/system/sys_user_role.h"
#include "app/router/router.h"
#include "common/password/password.h"
#include "common/types/redis_key.h"
#include "config/config.h"
#include "framework/dal/crud.h"
#include "framework/dal/gorm.h"
#include "framework/dal/redis.h"
#include "support/engine_test_support.h"
#include "support/test_env.h"

namespace testing_support {
namespace {

// Ends the whole binary, not just one test: without a server or a known password no API test could
// give a meaningful result.
[[noreturn]] void Abort(const std::string& message) {
  std::fprintf(stderr, "api test server: %s\n", message.c_str());
  std::exit(1);
}

// A root counts only as a whole segment: "/api/x" and "/api?x" match, while "/apix" does not and
// is requested as "/api/apix".
bool IsOwnRoot(const std::string& path) {
  for (const char* root : {"/api", "/upFiles", "/tempPic"}) {
    std::string r = root;
    if (path == r || path.rfind(r + "/", 0) == 0 || path.rfind(r + "?", 0) == 0) return true;
  }
  return false;
}

std::string Target(const std::string& path) { return IsOwnRoot(path) ? path : "/api" + path; }

// A request that got no response keeps the defaults, so status and code() are 0 and a check for
// 200 fails normally.
ApiAnswer ToAnswer(const httplib::Result& result) {
  ApiAnswer answer;
  if (!result) return answer;
  answer.status = result->status;
  answer.headers = result->headers;
  answer.body = result->body;
  // A body that is not JSON, such as a workbook, parses to a discarded value instead of throwing;
  // json then stays null, which code() and msg() rely on.
  auto parsed = nlohmann::json::parse(answer.body, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_discarded()) answer.json = std::move(parsed);
  return answer;
}

// Made anew for each request, so concurrent callers share no connection.
std::unique_ptr<httplib::Client> NewClient() {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", ApiServer::Get().port());
  client->set_connection_timeout(std::chrono::seconds(10));
  client->set_read_timeout(std::chrono::seconds(120));
  client->set_write_timeout(std::chrono::seconds(60));
  return client;
}

// The super user gets the known test password, so that tests can sign in as it.
void SetAdminPassword() {
  // Left alone when it already is: a new hash would change the row under tests of other binaries
  // that compare it before and after.
  auto stored = dal::FindByKey<model::SysUser>(*dal::GormDb(), int64_t{1});
  if (stored.ok() && stored->status == "0" &&
      password::ComparePassword(stored->password, kAdminPassword))
    return;
  auto hash = password::HashPassword(kAdminPassword);
  if (!hash.ok()) Abort("hash admin password: " + hash.error());
  // Status is written with the password because the early return above needs both to match.
  auto updated = dal::UpdateColumns<model::SysUser>(
      *dal::GormDb(), {{"password", record::SqlValue(*hash)}, {"status", record::SqlValue("0")}},
      "user_id = ?", dal::MakeArgs(int64_t{1}));
  if (!updated.ok()) Abort("set admin password: " + updated.error());
}

}  // namespace

// The static is initialised once even when threads race to it. The constructor must not call
// helpers that come back here, such as CreateUser, since that would re-enter the unfinished
// initialisation.
ApiServer& ApiServer::Get() {
  // Never destroyed: the serving thread runs until the process ends.
  static ApiServer* server = new ApiServer();
  return *server;
}

ApiServer::ApiServer() {
  InitForTests();
  // Reads the configuration, so it has to follow InitForTests. The password is also set before the
  // engine listens, so no request can meet the old one.
  types::InitRedisKeys(config::Data());
  SetAdminPassword();
  auto engine = router::BuildServerEngine();
  if (!engine.ok()) Abort("build engine: " + engine.error());
  port_ = ServedEngine::ServeForever(std::move(*engine));
  if (port_ == 0) Abort("the server did not start");
}

ApiClient::ApiClient() { ApiServer::Get(); }

// The server comes first because its constructor sets the password only once, in the database in
// use at that time. The second SetAdminPassword is for the database switched to.
void UsePrivateDatabase(const std::string& name) {
  ApiServer::Get();
  if (auto made = CreateDatabaseFromSchema(name); !made.ok())
    Abort("private database: " + made.error());
  SwitchDatabase(name);
  SetAdminPassword();
}

ApiAnswer ApiClient::Send(const std::string& method, const std::string& path,
                          const std::string& body, const std::string& content_type,
                          const httplib::Headers& extra) {
  httplib::Request request;
  request.method = method;
  request.path = Target(path);
  request.headers = extra;
  // An Authorization header from the caller wins over the stored token, which lets a test send a
  // bad one from a signed-in client.
  if (!token_.empty() && request.headers.find("Authorization") == request.headers.end())
    request.headers.emplace("Authorization", "Bearer " + token_);
  if (!content_type.empty()) request.headers.emplace("Content-Type", content_type);
  request.body = body;
  return ToAnswer(NewClient()->send(request));
}

ApiAnswer ApiClient::Get(const std::string& path, const httplib::Headers& extra) {
  return Send("GET", path, "", "", extra);
}

ApiAnswer ApiClient::Delete(const std::string& path) { return Send("DELETE", path, "", ""); }

ApiAnswer ApiClient::PostJson(const std::string& path, const nlohmann::json& body) {
  return Send("POST", path, body.dump(), "application/json");
}

ApiAnswer ApiClient::PutJson(const std::string& path, const nlohmann::json& body) {
  return Send("PUT", path, body.dump(), "application/json");
}

ApiAnswer ApiClient::PostForm(const std::string& path, const httplib::Params& form) {
  // Params is a multimap, so a repeated field name is sent once per value.
  return Send("POST", path, httplib::detail::params_to_query_str(form),
              "application/x-www-form-urlencoded");
}

// Does not go through Send because httplib picks the part boundary and writes the matching
// Content-Type itself. The token header is therefore added here as well.
ApiAnswer ApiClient::PostParts(const std::string& path,
                               const httplib::MultipartFormDataItems& items) {
  httplib::Headers headers;
  if (!token_.empty()) headers.emplace("Authorization", "Bearer " + token_);
  return ToAnswer(NewClient()->Post(Target(path).c_str(), headers, items));
}

ApiAnswer ApiClient::PostMultipart(const std::string& path, const httplib::Params& fields) {
  httplib::MultipartFormDataItems items;
  // With an empty file name and content type the part is sent as a plain text field.
  for (const auto& [key, value] : fields) items.push_back({key, value, "", ""});
  return PostParts(path, items);
}

ApiAnswer ApiClient::PostFile(const std::string& path, const std::string& field,
                              const std::string& file_name, const std::string& content,
                              const std::string& content_type, const httplib::Params& fields) {
  httplib::MultipartFormDataItems items;
  items.push_back({field, content, file_name, content_type});
  for (const auto& [key, value] : fields) items.push_back({key, value, "", ""});
  return PostParts(path, items);
}

// The token is cleared first, so the captcha and login requests go out unauthenticated and any
// early return leaves the client signed out instead of holding its former user's token.
std::string ApiClient::Login(const std::string& user_name, const std::string& password) {
  token_.clear();
  ApiAnswer captcha = Get("/captchaImage");
  if (captcha.code() != 200 || !captcha.json.contains("uuid")) return "";
  std::string id = captcha.json["uuid"].get<std::string>();
  auto answer = dal::RedisDb()->Get(types::CaptchaCodeKey() + id);
  if (!answer.ok()) return "";
  ApiAnswer login = PostJson(
      "/login", {{"username", user_name}, {"password", password}, {"code", *answer}, {"uuid", id}});
  if (login.code() != 200 || !login.json.contains("token")) return "";
  token_ = login.json["token"].get<std::string>();
  return token_;
}

std::string ApiClient::LoginAsAdmin() {
  ApiServer::Get();
  // A test that locked the name out must not stop every later test from signing in.
  (void)dal::RedisDb()->Del({types::LoginPasswordErrorKey() + "admin"});
  return Login("admin", kAdminPassword);
}

// The lambda runs once, so a refused sign-in fails only the test that called first; later callers
// get the same client without a token. EXPECT is used because ASSERT cannot return from a function
// that gives a value.
ApiClient& SharedAdmin() {
  static ApiClient* admin = [] {
    auto* client = new ApiClient();
    EXPECT_FALSE(client->LoginAsAdmin().empty()) << "the super user cannot sign in";
    return client;
  }();
  return *admin;
}

// Gives the new user's id, or 0 with a test failure when hashing or the insert fails. The id is
// read from the model after InsertWithDefaults, which must have written the generated key back
// into it.
int64_t CreateUser(const std::string& user_name, const std::string& password,
                   const std::vector<int64_t>& role_ids, const std::string& status) {
  ApiServer::Get();
  auto hash = password::HashPassword(password);
  if (!hash.ok()) {
    ADD_FAILURE() << "hash: " << hash.error();
    return 0;
  }
  model::SysUser user;
  user.user_name = user_name;
  user.nick_name = user_name;
  user.password = *hash;
  user.status = status;
  user.create_by = "test";
  auto inserted = model::InsertWithDefaults(*dal::GormDb(), user);
  if (!inserted.ok()) {
    ADD_FAILURE() << "insert user " << user_name << ": " << inserted.error();
    return 0;
  }
  // A failed link fails the test but does not stop the loop, and the user's id is still returned.
  for (int64_t role_id : role_ids) {
    model::SysUserRole link{.user_id = user.user_id, .role_id = role_id};
    if (auto linked = dal::Insert(*dal::GormDb(), link); !linked.ok())
      ADD_FAILURE() << "link role " << role_id << ": " << linked.error();
  }
  return user.user_id;
}

// Follows the same contract as CreateUser: 0 when the role row fails, but the role's id when only
// a menu grant fails.
int64_t CreateRole(const std::string& role_name, const std::vector<int64_t>& menu_ids,
                   const std::string& status) {
  ApiServer::Get();
  model::SysRole role;
  role.role_name = role_name;
  role.menu_check_strictly = true;
  role.status = status;
  role.create_by = "test";
  auto inserted = model::InsertWithDefaults(*dal::GormDb(), role);
  if (!inserted.ok()) {
    ADD_FAILURE() << "insert role " << role_name << ": " << inserted.error();
    return 0;
  }
  for (int64_t menu_id : menu_ids) {
    model::SysRoleMenu grant{.role_id = role.role_id, .menu_id = menu_id};
    if (auto granted = dal::Insert(*dal::GormDb(), grant); !granted.ok())
      ADD_FAILURE() << "grant menu " << menu_id << ": " << granted.error();
  }
  return role.role_id;
}

// The lowest id wins when several menus carry the string. A failed query also gives 0 without
// failing the test, and CreateRole would insert that 0 like any other menu id, so check it first.
int64_t MenuIdByPerms(const std::string& perms) {
  ApiServer::Get();
  auto id = dal::SelectInt(*dal::GormDb(),
                           "SELECT menu_id FROM sys_menu WHERE perms = ? ORDER BY menu_id LIMIT 1",
                           dal::MakeArgs(perms));
  return id.ok() ? *id : 0;
}

// The process id separates binaries running at once, the clock separates runs, and the counter
// separates calls within one millisecond. Prefix "t", pid 123456 and clock 1700000123456 give
// "t23456_123456_1" on the first call. That is 13 characters plus the counter on top of the
// prefix, which matters for short columns.
std::string UniqueName(const std::string& prefix) {
  static std::atomic<int> counter{0};
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return prefix + std::to_string(getpid() % 100000) + "_" + std::to_string(ms % 1000000) + "_" +
         std::to_string(++counter);
}

// The -1 cannot be taken for a real count, so a comparison with an expected 0 fails too.
int64_t CountRows(const std::string& sql, const dal::Args& args) {
  auto count = dal::SelectInt(*dal::GormDb(), sql, args);
  EXPECT_TRUE(count.ok()) << count.error();
  return count.ok() ? *count : -1;
}

int64_t UserIdByName(const std::string& user_name) {
  // MAX over no rows is NULL, which COALESCE turns into 0, so an unknown name still yields a row
  // and is no query failure.
  return CountRows("SELECT COALESCE(MAX(user_id), 0) FROM sys_user WHERE user_name = ?",
                   dal::MakeArgs(user_name));
}

int64_t OperLogRows(const std::string& title) {
  return CountRows("SELECT COUNT(*) FROM sys_oper_log WHERE title = ?", dal::MakeArgs(title));
}

// Looks at the code inside the JSON body, not the HTTP status.
void ExpectPermissionRefused(const ApiAnswer& answer) {
  EXPECT_EQ(answer.code(), 601) << answer.body;
  EXPECT_EQ(answer.msg(), "权限不足");
}

void ExpectRoutesRefused(ApiClient& client, const std::vector<RouteCall>& calls) {
  for (const RouteCall& call : calls) {
    // Names the route in the failure output, since the failing line itself lies in the shared
    // helper. The loop goes on, so one run reports all routes that were let through.
    SCOPED_TRACE(call.method + " " + call.path);
    ExpectPermissionRefused(client.Send(call.method, call.path, call.body, "application/json"));
  }
}

std::string SignInNewUser(ApiClient& client, const std::string& prefix, const std::string& password,
                          const std::vector<int64_t>& role_ids) {
  std::string name = UniqueName(prefix);
  // The sign-in is skipped when no user was made. A failed role link does not give 0, so it does
  // not stop the sign-in.
  if (CreateUser(name, password, role_ids) == 0 || client.Login(name, password).empty()) {
    ADD_FAILURE() << "cannot sign in as a new user " << name;
    return "";
  }
  return name;
}

void UseProductionUploadFolder() {
  InitForTests();
  std::filesystem::path work = std::filesystem::path(TestEnv::Get().temp_dir()) / "work";
  std::filesystem::create_directories(work);
  // The relative "upFiles/" below resolves against the current folder. The move holds for the
  // whole process and is not undone here.
  std::filesystem::current_path(work);
  // Works on a copy, so the other settings are put back unchanged.
  config::Config c = config::Data();
  c.zdsoft.up_files_path = "upFiles/";
  c.zdsoft.domain = "127.0.0.1";
  config::SetData(c);
}

// The pointer is one static for all suites derived from this class. It works because gtest
// finishes one suite before it sets up the next, and each suite signs in afresh.
void AdminSuite::SetUpTestSuite() {
  admin_ = new ApiClient();
  ASSERT_FALSE(admin_->LoginAsAdmin().empty());
}

void AdminSuite::TearDownTestSuite() {
  delete admin_;
  admin_ = nullptr;
}

std::vector<ApiAnswer> PostJsonConcurrently(const std::string& token, const std::string& path,
                                            const std::vector<nlohmann::json>& bodies) {
  // Sized before any thread starts: each thread writes only its own element, so no lock is needed
  // and nothing is reallocated.
  std::vector<ApiAnswer> answers(bodies.size());
  std::atomic<size_t> ready{0};
  std::vector<std::thread> threads;
  for (size_t i = 0; i < bodies.size(); ++i) {
    // The index is captured by value because the loop moves on; what is captured by reference
    // outlives the threads, which are joined below.
    threads.emplace_back([&, i] {
      ApiClient client;
      client.SetToken(token);
      // Acts as a starting gate after the client is set up: with three bodies, the first two
      // threads spin until the third raises the count to 3.
      ++ready;
      while (ready.load() < bodies.size()) std::this_thread::yield();
      answers[i] = client.PostJson(path, bodies[i]);
    });
  }
  for (auto& thread : threads) thread.join();
  return answers;
}

common::Result<excel::Rows> WorkbookRows(const std::string& bytes) {
  std::filesystem::path path =
      std::filesystem::path(TestEnv::Get().temp_dir()) / (UniqueName("workbook_") + ".xlsx");
  {
    // The inner scope closes the stream, which flushes the bytes before the workbook is opened.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out) return common::MakeError("cannot write " + path.string());
  }
  // Only a starting value; both branches below replace it.
  common::Result<excel::Rows> rows = common::MakeError("cannot open " + path.string());
  if (auto book = excel::Workbook::Open(path.string()); book.ok()) {
    rows = book->ReadRows(0);
  } else {
    rows = std::move(book).TakeError();
  }
  std::error_code ignored;
  // The workbook is already out of scope here, and a failed removal must not hide the rows that
  // were read.
  std::filesystem::remove(path, ignored);
  return rows;
}

}  // namespace testing_support
