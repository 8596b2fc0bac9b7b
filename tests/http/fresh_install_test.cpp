// A fresh install as a new user makes it: the run folder prepared by the run command's own
// script from the shipped template, the server started in it, the super user signed in with the
// password the preparation printed, and an avatar uploaded.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "config/config_loader.h"
#include "framework/dal/redis.h"
#include "support/process_support.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::FreePort;
using testing_support::ReadFile;
using testing_support::ServerProcess;
using testing_support::WriteFile;

namespace {

void Replace(std::string& text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

mode_t ModeOf(const fs::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// The super user's first password, as the preparation kept it ("admin", then the password).
std::string AdminPassword(const fs::path& run) {
  std::istringstream lines(ReadFile(run / "admin-password.txt"));
  std::string name, password;
  std::getline(lines, name);
  std::getline(lines, password);
  return password;
}

json BodyOf(const httplib::Result& answer) {
  if (!answer) return nullptr;
  return json::parse(answer->body, nullptr, /*allow_exceptions=*/false);
}

// Signs in through the captcha, whose answer only the server's Redis knows; the token, or empty.
std::string SignIn(httplib::Client& client, dal::RedisClient& redis, const config::Config& settings,
                   const std::string& password) {
  json captcha = BodyOf(client.Get("/api/captchaImage"));
  if (!captcha.is_object() || !captcha.contains("uuid")) return "";
  std::string uuid = captcha["uuid"].get<std::string>();
  auto code = redis.Get(settings.zdsoft.name + ":captcha:code:" + uuid);
  if (!code.ok()) return "";
  json login = {{"username", "admin"}, {"password", password}, {"code", *code}, {"uuid", uuid}};
  json answer = BodyOf(client.Post("/api/login", login.dump(), "application/json"));
  return answer.is_object() && answer.contains("token") ? answer["token"].get<std::string>() : "";
}

// A copy of the source tree's script, template and database files, the template's fixed ports
// swapped for free ones (other runs on this machine may hold the shipped ones) and its public
// address services emptied (no test leaves the machine).
class FreshInstall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("zdht-fresh-" + std::to_string(getpid()));
    fs::remove_all(root_);
    const fs::path source = testing_support::SourceDir();
    for (const char* sub : {"scripts", "config", "db"}) fs::create_directories(root_ / sub);
    fs::copy_file(source / "scripts/prepare_run_dir.sh", root_ / "scripts/prepare_run_dir.sh");
    for (const char* name : {"schema.sql", "seed.sql"})
      fs::copy_file(source / "db" / name, root_ / "db" / name);
    std::string yaml = ReadFile(source / "config/application.yaml.template");
    http_port_ = FreePort();
    Replace(yaml, "port: 8080", "port: " + std::to_string(http_port_));
    Replace(yaml, "port: 3307", "port: " + std::to_string(FreePort()));
    Replace(yaml, "port: 6380", "port: " + std::to_string(FreePort()));
    Replace(yaml, "    - https://api.ipify.org\n    - https://ifconfig.me/ip\n", "");
    Replace(yaml, "echoServices:", "echoServices: []");
    WriteFile(root_ / "config/application.yaml.template", yaml);

    std::string prepare = "bash " + (root_ / "scripts/prepare_run_dir.sh").string() + " " +
                          run().string() + " " + testing_support::BinaryDir() + " >" +
                          (root_ / "prepare.log").string() + " 2>&1";
    prepared_ = std::system(prepare.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  static fs::path run() { return root_ / "run"; }
  static config::Config Settings() {
    auto settings = config::ParseConfig(ReadFile(run() / "application.yaml"));
    EXPECT_TRUE(settings.ok()) << settings.error();
    return settings.ok() ? *settings : config::Config{};
  }
  void SetUp() override { ASSERT_TRUE(prepared_) << ReadFile(root_ / "prepare.log"); }

  static inline fs::path root_;
  static inline int http_port_ = 0;
  static inline bool prepared_ = false;
};

TEST_F(FreshInstall, TheDomainIsThisMachineWithTheServerPort) {
  config::Config settings = Settings();
  EXPECT_EQ(settings.zdsoft.domain, "localhost:" + std::to_string(http_port_));
  EXPECT_EQ(ModeOf(run() / "application.yaml"), 0600u);
}

TEST_F(FreshInstall, RedisGetsARandomPasswordKeptFromOtherAccounts) {
  config::Config settings = Settings();
  EXPECT_EQ(settings.redis.password.size(), 64u);
  std::string conf = ReadFile(run() / "Redis/redis.conf");
  EXPECT_NE(conf.find("\nrequirepass " + settings.redis.password + "\n"), std::string::npos)
      << conf;
  EXPECT_EQ(ModeOf(run() / "Redis/redis.conf"), 0600u);
}

TEST_F(FreshInstall, AnOlderFolderWithAnEmptyDomainGetsOneOnTheNextRun) {
  std::string yaml = ReadFile(run() / "application.yaml");
  std::string prepared_line = "  domain: \"localhost:" + std::to_string(http_port_) + "\"";
  Replace(yaml, prepared_line, "  domain: \"\"");
  WriteFile(run() / "application.yaml", yaml);
  std::string again = "bash " + (root_ / "scripts/prepare_run_dir.sh").string() + " " +
                      run().string() + " " + testing_support::BinaryDir() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(again.c_str()), 0);
  EXPECT_EQ(Settings().zdsoft.domain, "localhost:" + std::to_string(http_port_));
}

TEST_F(FreshInstall, TheSuperUserSignsInAndUploadsAnAvatar) {
  config::Config settings = Settings();
  ServerProcess server(run());
  server.Start();
  ASSERT_TRUE(server.WaitServing(90s)) << server.Console();

  auto redis =
      dal::RedisClient::Connect({"127.0.0.1", settings.redis.port, 0, settings.redis.password});
  ASSERT_TRUE(redis.ok()) << redis.error();
  httplib::Client client("127.0.0.1", http_port_);
  client.set_read_timeout(60s);
  std::string token = SignIn(client, **redis, settings, AdminPassword(run()));
  ASSERT_FALSE(token.empty()) << server.Console();
  auto stranger = dal::RedisClient::Connect({"127.0.0.1", settings.redis.port, 0, ""});
  ASSERT_TRUE(stranger.ok());
  auto keys = (*stranger)->Keys(settings.zdsoft.name + ":user:token:*");
  ASSERT_FALSE(keys.ok()) << "sign-in records are not listed without the password";
  EXPECT_NE(keys.error().find("NOAUTH"), std::string::npos) << keys.error();
  auto records = (*redis)->Keys(settings.zdsoft.name + ":user:token:*");
  ASSERT_TRUE(records.ok()) << records.error();
  EXPECT_EQ(records->size(), 1u);

  httplib::MultipartFormDataItems items = {
      {"avatarfile", std::string("\x89PNG\r\n\x1a\n", 8) + "face", "face.png", "image/png"}};
  json answer = BodyOf(client.Post("/api/system/user/profile/avatar",
                                   {{"Authorization", "Bearer " + token}}, items));
  ASSERT_TRUE(answer.is_object());
  EXPECT_EQ(answer.value("code", 0), 200) << answer.dump();
  std::string url = answer.value("imgUrl", "");
  ASSERT_EQ(url.rfind("/upFiles/avatar/", 0), 0u) << answer.dump();
  auto served = client.Get(url);
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 200);
}

}  // namespace
