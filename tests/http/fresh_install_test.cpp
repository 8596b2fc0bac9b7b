// A fresh install as a new user makes it: the run folder prepared by the run command's own
// script from the shipped template, the server started in it, the super user signed in with the
// password the preparation printed, and an avatar uploaded.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "config/config_loader.h"
#include "framework/dal/redis.h"
#include "support/process_support.h"
#include "support/run_folder.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::PreparedRun;
using testing_support::ReadFile;
using testing_support::ServerProcess;
using testing_support::WriteFile;

namespace {

// Prepares one run folder for the whole suite, checks the files written into it, and then starts
// the server there and uses it as a client would. PreparedRun owns the folder, the ports and the
// printed password, and the tests read their expected values from it and from the settings. The
// folder is shared: the test that empties the domain runs the preparation again, which leaves the
// domain filled in for whatever test comes next.
void Replace(std::string& text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  // ASSERT only leaves this helper. The caller goes on with the text unchanged, though the test is
  // already marked as failed.
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

mode_t ModeOf(const fs::path& file) {
  struct stat st {};
  // Keeps the nine permission bits. A failed stat gives 0, which cannot pass for the 0600 that the
  // callers expect.
  return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

json BodyOf(const httplib::Result& answer) {
  // No answer gives null and a body that is not JSON gives a discarded value. Neither is an
  // object, so one is_object check at the caller covers both.
  if (!answer) return nullptr;
  return json::parse(answer->body, nullptr, /*allow_exceptions=*/false);
}

class FreshInstall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { prepared_ = std::make_unique<PreparedRun>("fresh"); }
  static void TearDownTestSuite() { prepared_.reset(); }

  static fs::path run() { return prepared_->run(); }
  static config::Config Settings() { return prepared_->Settings(); }
  // A fatal failure in SetUp makes gtest skip the test body, so after a failed preparation each
  // test reports the log and does not stumble over missing files.
  void SetUp() override { ASSERT_TRUE(prepared_->ok()) << prepared_->PrepareLog(); }

  static inline std::unique_ptr<PreparedRun> prepared_;
};

TEST_F(FreshInstall, TheDomainIsThisMachineWithTheServerPort) {
  config::Config settings = Settings();
  EXPECT_EQ(settings.zdsoft.domain, "localhost:" + std::to_string(prepared_->http_port()));
  EXPECT_EQ(ModeOf(run() / "application.yaml"), 0600u);
}

TEST_F(FreshInstall, RedisGetsARandomPasswordKeptFromOtherAccounts) {
  config::Config settings = Settings();
  EXPECT_EQ(settings.redis.password.size(), 64u);
  std::string conf = ReadFile(run() / "Redis/redis.conf");
  // The line breaks on both sides tie the match to a whole line. A commented-out entry or a longer
  // password would not match.
  EXPECT_NE(conf.find("\nrequirepass " + settings.redis.password + "\n"), std::string::npos)
      << conf;
  EXPECT_EQ(ModeOf(run() / "Redis/redis.conf"), 0600u);
}

TEST_F(FreshInstall, AnOlderFolderWithAnEmptyDomainGetsOneOnTheNextRun) {
  std::string yaml = ReadFile(run() / "application.yaml");
  std::string prepared_line =
      "  domain: \"localhost:" + std::to_string(prepared_->http_port()) + "\"";
  // Replace fails the test if the first preparation did not write exactly this line, so the
  // emptied domain is known to be in place before the second run.
  Replace(yaml, prepared_line, "  domain: \"\"");
  WriteFile(run() / "application.yaml", yaml);
  ASSERT_TRUE(prepared_->PrepareAgain()) << prepared_->PrepareLog();
  EXPECT_EQ(Settings().zdsoft.domain, "localhost:" + std::to_string(prepared_->http_port()));
}

TEST_F(FreshInstall, TheSuperUserSignsInAndUploadsAnAvatar) {
  config::Config settings = Settings();
  ServerProcess server(run());
  server.Start();
  ASSERT_TRUE(server.WaitServing(90s)) << server.Console();

  auto redis =
      dal::RedisClient::Connect({"127.0.0.1", settings.redis.port, 0, settings.redis.password});
  ASSERT_TRUE(redis.ok()) << redis.error();
  httplib::Client client("127.0.0.1", prepared_->http_port());
  client.set_read_timeout(60s);
  std::string token = testing_support::SignInAdmin(client, settings, prepared_->AdminPassword());
  ASSERT_FALSE(token.empty()) << server.Console();
  // Connecting without the password succeeds; Redis refuses only the first command, with NOAUTH.
  // That is why the connection is asserted as good and the error is looked for in Keys.
  auto stranger = dal::RedisClient::Connect({"127.0.0.1", settings.redis.port, 0, ""});
  ASSERT_TRUE(stranger.ok());
  auto keys = (*stranger)->Keys(settings.zdsoft.name + ":user:token:*");
  ASSERT_FALSE(keys.ok()) << "sign-in records are not listed without the password";
  EXPECT_NE(keys.error().find("NOAUTH"), std::string::npos) << keys.error();
  auto records = (*redis)->Keys(settings.zdsoft.name + ":user:token:*");
  ASSERT_TRUE(records.ok()) << records.error();
  // Counts the one sign-in made above. Any further sign-in on this server before this point would
  // raise the number.
  EXPECT_EQ(records->size(), 1u);

  httplib::MultipartFormDataItems items = {
      {"avatarfile", std::string("\x89PNG\r\n\x1a\n", 8) + "face", "face.png", "image/png"}};
  json answer = BodyOf(client.Post("/api/system/user/profile/avatar",
                                   {{"Authorization", "Bearer " + token}}, items));
  ASSERT_TRUE(answer.is_object());
  EXPECT_EQ(answer.value("code", 0), 200) << answer.dump();
  std::string url = answer.value("imgUrl", "");
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix. The address is then fetched as answered, to show that the stored file is really
  // served.
  ASSERT_EQ(url.rfind("/upFiles/avatar/", 0), 0u) << answer.dump();
  auto served = client.Get(url);
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 200);
}

}  // namespace
