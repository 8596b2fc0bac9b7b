// Outages of MariaDB and Redis are told as outages (code 500 and our message), never as a user
// that is disabled or signed out, and the sign-in outlives them. Failed reads of the permission
// gate and of the linked records are failures, not refusals or empty answers.
//
// This binary stops and breaks its stores, so it runs on a MariaDB and a Redis of its own, made
// by the harness's own start command, and never on the run's shared ones.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/types/redis_key.h"
#include "framework/dal/gorm.h"
#include "framework/dal/redis.h"
#include "framework/response/response.h"
#include "platform/process.h"
#include "support/api_test_support.h"
#include "support/process_support.h"
#include "support/table_away.h"
#include "support/test_env.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ApiAnswer;
using testing_support::ApiClient;

// MariaDB's wait on a stopped server, short here so that the suite stays quick.
constexpr std::chrono::seconds kDatabaseTimeout{2};

common::Status RunServersCommand(const std::vector<std::string>& args) {
  platform::SpawnOptions command;
  command.program = testing_support::BinaryDir() + "/tests/test_servers";
  command.args = args;
  // Its output goes beside the servers' folder, so that a failure says why.
  const std::string output = args.at(1) + ".out";
  command.stdout_path = output;
  auto status = platform::RunAndWait(command, std::chrono::minutes(3));
  if (!status.ok()) return std::move(status).TakeError();
  if (*status != 0)
    return common::MakeError("test_servers " + args[0] + " failed:\n" +
                             testing_support::ReadFile(output));
  return common::Ok();
}

// The living child of the servers' supervisor that runs this program.
int ServerPid(const std::string& program) {
  return testing_support::ChildNamed(testing_support::TestEnv::Get().servers().supervisor_pid,
                                     program);
}

// A server stopped (SIGSTOP) for the life of the value.
class Stopped {
 public:
  explicit Stopped(int pid) : pid_(pid) { EXPECT_EQ(kill(pid_, SIGSTOP), 0); }
  ~Stopped() { kill(pid_, SIGCONT); }
  Stopped(const Stopped&) = delete;
  Stopped& operator=(const Stopped&) = delete;

 private:
  int pid_;
};

class StoreOutage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = (fs::temp_directory_path() / ("zdht-outage-" + std::to_string(getpid()))).string();
    common::Status started =
        RunServersCommand({"start", dir_, testing_support::SourceDir() + "/db"});
    ASSERT_TRUE(started.ok()) << started.error();
    // Read once, by the first use of the test environment.
    setenv("ZDHT_TEST_SERVERS", dir_.c_str(), 1);
    testing_support::ApiServer::Get();
    dal::GormOptions options = testing_support::TestGormOptions();
    options.connect_timeout = kDatabaseTimeout;
    options.read_timeout = kDatabaseTimeout;
    auto db = dal::Gorm::Open(options);
    ASSERT_TRUE(db.ok()) << db.error();
    dal::SetGormDb(std::move(*db));
    mysql_pid_ = ServerPid("mariadbd");
    redis_pid_ = ServerPid("redis-server");
    ASSERT_GT(mysql_pid_, 0);
    ASSERT_GT(redis_pid_, 0);
  }
  static void TearDownTestSuite() {
    if (!dir_.empty()) (void)RunServersCommand({"stop", dir_});
  }

  // A captcha and its answer, read while Redis answers.
  struct Captcha {
    std::string uuid;
    std::string code;
  };
  static Captcha NewCaptcha(ApiClient& client) {
    ApiAnswer image = client.Get("/captchaImage");
    EXPECT_EQ(image.code(), 200) << image.body;
    Captcha captcha{image.json.value("uuid", ""), ""};
    auto code = dal::RedisDb()->Get(types::CaptchaCodeKey() + captcha.uuid);
    EXPECT_TRUE(code.ok()) << code.error();
    if (code.ok()) captcha.code = *code;
    return captcha;
  }
  static ApiAnswer LogIn(ApiClient& client, const Captcha& captcha) {
    return client.PostJson("/login", {{"username", "admin"},
                                      {"password", testing_support::kAdminPassword},
                                      {"code", captcha.code},
                                      {"uuid", captcha.uuid}});
  }

  static void ExpectOutage(const ApiAnswer& answer, std::string_view message) {
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.code(), 500) << answer.body;
    EXPECT_EQ(answer.msg(), message) << answer.body;
  }

  static inline std::string dir_;
  static inline int mysql_pid_ = 0;
  static inline int redis_pid_ = 0;
};

TEST_F(StoreOutage, StoppedRedisIsToldWithinItsTimeoutAndTheSignInSurvives) {
  ApiClient admin;
  ASSERT_FALSE(admin.LoginAsAdmin().empty());
  Captcha captcha = NewCaptcha(admin);
  // A client that gives up soon after the Redis timeout: the server must have answered by then,
  // after one wait, not a wait and a second try.
  httplib::Client timed("127.0.0.1", testing_support::ApiServer::Get().port());
  timed.set_read_timeout(dal::kRedisTimeout + 2s);
  {
    Stopped redis(redis_pid_);
    auto info = timed.Get("/api/getInfo", {{"Authorization", "Bearer " + admin.token()}});
    ASSERT_TRUE(info) << "no answer within the Redis timeout";
    ApiAnswer answer;
    answer.status = info->status;
    answer.body = info->body;
    answer.json = nlohmann::json::parse(info->body, nullptr, false);
    ExpectOutage(answer, response::kCacheUnavailable);

    ApiClient stranger;
    ExpectOutage(LogIn(stranger, captcha), response::kCacheUnavailable);
  }
  ApiAnswer after = admin.Get("/getInfo");
  EXPECT_EQ(after.code(), 200) << after.body;
}

TEST_F(StoreOutage, StoppedMariadbIsToldAsSuchAndTheSignInSurvives) {
  ApiClient admin;
  ASSERT_FALSE(admin.LoginAsAdmin().empty());
  Captcha captcha = NewCaptcha(admin);
  {
    Stopped mysql(mysql_pid_);
    for (const char* path : {"/getInfo", "/system/user/list?pageNum=1&pageSize=10",
                             "/files/contractBreach/list?pageNum=1&pageSize=10"}) {
      SCOPED_TRACE(path);
      ExpectOutage(admin.Get(path), response::kDatabaseUnavailable);
    }
    ApiClient stranger;
    ExpectOutage(LogIn(stranger, captcha), response::kDatabaseUnavailable);
  }
  ApiAnswer after = admin.Get("/getInfo");
  EXPECT_EQ(after.code(), 200) << after.body;
  ApiAnswer list = admin.Get("/system/user/list?pageNum=1&pageSize=10");
  EXPECT_EQ(list.code(), 200) << list.body;
}

TEST_F(StoreOutage, AFailedPermissionQueryIsAFailureNotARefusal) {
  int64_t role = testing_support::CreateRole(testing_support::UniqueName("outage_role"),
                                             {testing_support::MenuIdByPerms("system:user:list")});
  ApiClient user;
  ASSERT_FALSE(testing_support::SignInNewUser(user, "outage_user", "outage-pass", {role}).empty());
  EXPECT_EQ(user.Get("/system/user/list?pageNum=1&pageSize=10").code(), 200);
  {
    testing_support::TableAway grants("sys_role_menu");
    ApiAnswer answer = user.Get("/system/user/list?pageNum=1&pageSize=10");
    EXPECT_EQ(answer.code(), 500) << answer.body;
    EXPECT_EQ(answer.msg().rfind("Error 1146 ", 0), 0u) << answer.body;
  }
  EXPECT_EQ(user.Get("/system/user/list?pageNum=1&pageSize=10").code(), 200);
}

TEST_F(StoreOutage, FailedReadsOfLinkedRecordsAreFailuresNotEmptyAnswers) {
  ApiClient admin;
  ASSERT_FALSE(admin.LoginAsAdmin().empty());
  struct Kind {
    const char* table;
    const char* route;
  } kinds[] = {{"payment_history", "paymentHistory"},
               {"contract_execution", "contractExecution"},
               {"contract_amendment", "contractAmendment"},
               {"contract_breach", "contractBreach"},
               {"contract_claim", "contractClaim"}};
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.table);
    const std::string base = std::string("/files/") + kind.route;
    testing_support::TableAway away(kind.table);
    std::vector<ApiAnswer> answers = {
        admin.Get(base + "/list?pageNum=1&pageSize=10"),
        admin.Get(base + "/1"),
        admin.PostForm(base + "/export", {{"selections", "1,2"}}),
        admin.PostForm(base + "/export", {{"htbh", "HT-outage"}}),
    };
    for (const ApiAnswer& answer : answers) {
      EXPECT_EQ(answer.code(), 500) << answer.body;
      EXPECT_EQ(answer.msg().rfind("Error 1146 ", 0), 0u) << answer.body;
    }
  }
}

}  // namespace
