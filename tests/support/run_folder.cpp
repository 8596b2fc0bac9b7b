/*
 * Builds a small copy of the source tree in a temporary folder, lets the preparation script make
 * the run folder from it, and reads back what the script left there. The constructor does the
 * copying and the first run, and the other methods rely on its result, so a test checks ok()
 * before it uses them. SignInAdmin then needs a server started on that folder, with Settings and
 * AdminPassword as its input.
 */
#include "support/run_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>

#include "config/config_loader.h"
#include "framework/dal/redis.h"
#include "support/process_support.h"
#include "support/test_paths.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Changes the first occurrence. A missing text is a test failure, so a template that no longer
// holds the expected line is noticed, and text stays as it was.
void Replace(std::string& text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// No answer gives null and malformed JSON a discarded value; neither is an object, so callers test
// is_object for both.
json BodyOf(const httplib::Result& answer) {
  if (!answer) return nullptr;
  return json::parse(answer->body, nullptr, /*allow_exceptions=*/false);
}

}  // namespace

PreparedRun::PreparedRun(const std::string& tag) {
  root_ = fs::temp_directory_path() / ("zdht-" + tag + "-" + std::to_string(getpid()));
  // Clears what an earlier process with the same id left, since copy_file fails on an existing
  // target. Two live objects in one process need different tags, or the second would delete the
  // folder of the first.
  fs::remove_all(root_);
  const fs::path source = SourceDir();
  for (const char* sub : {"scripts", "config", "db"}) fs::create_directories(root_ / sub);
  fs::copy_file(source / "scripts/prepare_run_dir.sh", root_ / "scripts/prepare_run_dir.sh");
  for (const char* name : {"schema.sql", "seed.sql"})
    fs::copy_file(source / "db" / name, root_ / "db" / name);
  std::string yaml = ReadFile(source / "config/application.yaml.template");
  http_port_ = FreePort();
  Replace(yaml, "port: 8080", "port: " + std::to_string(http_port_));
  Replace(yaml, "port: 3307", "port: " + std::to_string(FreePort()));
  Replace(yaml, "port: 6380", "port: " + std::to_string(FreePort()));
  // The list items go first and the key then gets an inline empty list; items left below "[]"
  // would not be valid YAML.
  Replace(yaml, "    - https://api.ipify.org\n    - https://ifconfig.me/ip\n", "");
  Replace(yaml, "echoServices:", "echoServices: []");
  WriteFile(root_ / "config/application.yaml.template", yaml);

  std::string prepare = "bash " + (root_ / "scripts/prepare_run_dir.sh").string() + " " +
                        run().string() + " " + BinaryDir() + " >" +
                        (root_ / "prepare.log").string() + " 2>&1";
  prepared_ = std::system(prepare.c_str()) == 0;
}

PreparedRun::~PreparedRun() {
  // The error_code form does not throw on a file system error, which matters in a destructor.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::string PreparedRun::PrepareLog() const { return ReadFile(root_ / "prepare.log"); }

bool PreparedRun::PrepareAgain() const {
  // Appends with ">>", so the log keeps the first output and PrepareLog then returns both.
  std::string again = "bash " + (root_ / "scripts/prepare_run_dir.sh").string() + " " +
                      run().string() + " " + BinaryDir() + " >>" +
                      (root_ / "prepare.log").string() + " 2>&1";
  return std::system(again.c_str()) == 0;
}

config::Config PreparedRun::Settings() const {
  auto settings = config::ParseConfig(ReadFile(run() / "application.yaml"));
  EXPECT_TRUE(settings.ok()) << settings.error();
  return settings.ok() ? *settings : config::Config{};
}

std::string PreparedRun::AdminPassword() const {
  // The password is the second line; the first is read just to step over it. A shorter file gives
  // empty text.
  std::istringstream lines(ReadFile(run() / "admin-password.txt"));
  std::string name, password;
  std::getline(lines, name);
  std::getline(lines, password);
  return password;
}

std::string SignInAdmin(httplib::Client& client, const config::Config& settings,
                        const std::string& password) {
  auto redis =
      dal::RedisClient::Connect({"127.0.0.1", settings.redis.port, 0, settings.redis.password});
  if (!redis.ok()) return "";
  json captcha = BodyOf(client.Get("/api/captchaImage"));
  if (!captcha.is_object() || !captcha.contains("uuid")) return "";
  std::string uuid = captcha["uuid"].get<std::string>();
  // The key starts with the server's own zdsoft.name, so settings must be those the server runs
  // with. The name "a" and the uuid "u1" give "a:captcha:code:u1".
  auto code = (*redis)->Get(settings.zdsoft.name + ":captcha:code:" + uuid);
  if (!code.ok()) return "";
  json login = {{"username", "admin"}, {"password", password}, {"code", *code}, {"uuid", uuid}};
  json answer = BodyOf(client.Post("/api/login", login.dump(), "application/json"));
  return answer.is_object() && answer.contains("token") ? answer["token"].get<std::string>() : "";
}

}  // namespace testing_support
