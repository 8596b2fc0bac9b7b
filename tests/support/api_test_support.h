#pragma once
// HTTP tests against the whole API: the engine with the route table, started once per test binary
// on a free loopback port over the run's MariaDB and Redis, and a small client for it.

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/excel/workbook_reader.h"
#include "framework/dal/executor.h"
#include "platform/result.h"

namespace testing_support {

// Starts on first use (config from TestEnv, dal opened, router::Register, listen on 127.0.0.1).
class ApiServer {
 public:
  static ApiServer& Get();
  int port() const { return port_; }

 private:
  ApiServer();
  int port_ = 0;
};

// The answer of one request: HTTP status, headers and body, with the body parsed when it is JSON.
struct ApiAnswer {
  int status = 0;
  httplib::Headers headers;
  std::string body;
  nlohmann::json json;  // null unless the body is JSON
  int code() const {
    return json.is_object() && json.contains("code") ? json["code"].get<int>() : 0;
  }
  std::string msg() const {
    return json.is_object() && json.contains("msg") ? json["msg"].get<std::string>() : "";
  }
};

class ApiClient {
 public:
  ApiClient();
  void SetToken(std::string token) { token_ = std::move(token); }
  const std::string& token() const { return token_; }

  // Paths are below "/api" unless they start with "/api" or another root ("/upFiles" ...):
  // Get("/system/user/list?pageNum=1") requests "/api/system/user/list?pageNum=1".
  ApiAnswer Get(const std::string& path, const httplib::Headers& extra = {});
  ApiAnswer Delete(const std::string& path);
  ApiAnswer PostJson(const std::string& path, const nlohmann::json& body);
  ApiAnswer PutJson(const std::string& path, const nlohmann::json& body);
  // application/x-www-form-urlencoded body (exports).
  ApiAnswer PostForm(const std::string& path, const httplib::Params& form);
  // multipart/form-data with text fields only: a form of any size (the url-encoded form body
  // is bounded at 8 KiB).
  ApiAnswer PostMultipart(const std::string& path, const httplib::Params& fields);
  // multipart/form-data with one file field and optional text fields (imports, uploads).
  ApiAnswer PostFile(const std::string& path, const std::string& field,
                     const std::string& file_name, const std::string& content,
                     const std::string& content_type, const httplib::Params& fields = {});
  // Any request, headers as given (token header added when a token is set).
  ApiAnswer Send(const std::string& method, const std::string& path, const std::string& body,
                 const std::string& content_type, const httplib::Headers& extra = {});

  // Full sign-in through GET /captchaImage and POST /login, the captcha answer read from Redis.
  // Sets and returns the token; an empty text when the sign-in was refused.
  std::string Login(const std::string& user_name, const std::string& password);
  // Signs in as the super user (user 1), whose password the fixture sets.
  std::string LoginAsAdmin();

 private:
  ApiAnswer PostParts(const std::string& path, const httplib::MultipartFormDataItems& items);
  std::string token_;
};

// One client signed in as the super user, shared by the tests of one binary; signs in on first
// use (a failed sign-in fails the running test and leaves the client without a token).
ApiClient& SharedAdmin();
// Moves this test binary onto a database of its own (CreateDatabaseFromSchema, SwitchDatabase),
// the super user's test password set there too. Call before the suite's first request.
void UsePrivateDatabase(const std::string& name);
// POSTs each JSON body on a connection of its own with this token, all released at once, and
// gives the answers in body order (races of concurrent writes).
std::vector<ApiAnswer> PostJsonConcurrently(const std::string& token, const std::string& path,
                                            const std::vector<nlohmann::json>& bodies);

// The super user's password in tests.
inline constexpr const char* kAdminPassword = "admin-test-pass";

// Rows made directly in the database for a test. Names should be unique per test.
int64_t CreateUser(const std::string& user_name, const std::string& password,
                   const std::vector<int64_t>& role_ids = {}, const std::string& status = "0");
int64_t CreateRole(const std::string& role_name, const std::vector<int64_t>& menu_ids,
                   const std::string& status = "0");
// Id of the seeded menu row carrying this permission string (0 when none).
int64_t MenuIdByPerms(const std::string& perms);
// A unique suffix for names made by one test ("t1734..._17").
std::string UniqueName(const std::string& prefix);

// The integer a query gives (a count, an id), or -1 with a test failure when it fails.
int64_t CountRows(const std::string& sql, const dal::Args& args = {});
// The id of the user with this name, 0 when there is none.
int64_t UserIdByName(const std::string& user_name);
// Rows of the operation log with exactly this title.
int64_t OperLogRows(const std::string& title);

// The permission gate's refusal: code 601 "权限不足" (the body shown when it is not).
void ExpectPermissionRefused(const ApiAnswer& answer);

// One request of a gate test: method, path and a JSON body.
struct RouteCall {
  std::string method;
  std::string path;
  std::string body = "{}";
};
// Sends each call and expects the permission gate's refusal for every one.
void ExpectRoutesRefused(ApiClient& client, const std::vector<RouteCall>& calls);

// A new user named from prefix, holding role_ids, signed in on client; its name, or empty with a
// test failure.
std::string SignInNewUser(ApiClient& client, const std::string& prefix, const std::string& password,
                          const std::vector<int64_t>& role_ids = {});

// The upload settings as in production: "upFiles/" below a working folder of this process (made
// the current folder) and a domain, without which no upload is stored.
void UseProductionUploadFolder();

// A suite whose tests share one client signed in as the super user, as admin_.
class AdminSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  static ApiClient& admin() { return *admin_; }
  static inline ApiClient* admin_ = nullptr;
};
using AdminApiTest = AdminSuite;
// The rows of the first sheet of a downloaded workbook (an export's answer body). The bytes go
// to a file of the process's temp folder, removed once it is read.
common::Result<excel::Rows> WorkbookRows(const std::string& bytes);

}  // namespace testing_support
