/*
 * Checks how YAML text becomes a config::Config and how the loader chooses which file to read. The
 * first tests hand literal text to ParseConfig and look at values, defaults and error wording;
 * CheckRequired is exercised separately, because parsing alone accepts an empty token secret. The
 * ConfigFiles fixture then builds a throwaway executable folder and working folder, so
 * LoadFromFolders, LoadFromFile and LoadOrExit can be run against real files. The Redis key test
 * changes key prefixes that are held outside the Config object and last until the next
 * InitRedisKeys call.
 */
#include "config/config_loader.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/types/redis_key.h"

namespace {

namespace fs = std::filesystem;

// The password is quoted because it holds " #"-like and ": " sequences that YAML could otherwise
// read as syntax. The keys unknownKey and extra match no checked field and must not make the parse
// fail, even when the value is a list.
constexpr const char* kFullConfig = R"(
zdsoft:
  name: zdht
  version: 1.0.0
  domain: example.com:8443
  ssl: true
  upFilesPath: upFiles
  tempPath: upFiles/temp
  tempPicPath: tempPic
  unknownKey: [1, 2]
server:
  host: 0.0.0.0
  port: 8080
  mode: release
mysql:
  host: 127.0.0.1
  port: 3307
  database: zdht
  username: zdht
  password: "p#ss: word"
  charset: utf8mb4
  maxIdleConns: 10
  maxOpenConns: -1
redis:
  host: 127.0.0.1
  port: 6380
  database: 2
  password: ""
token:
  header: Authorization
  secret: s3cret
  expireTime: 30
user:
  password:
    maxRetryCount: 5
    lockTime: 10
extra: ignored
)";

TEST(Config, FullFileFillsEveryField) {
  auto parsed = config::ParseConfig(kFullConfig);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  const config::Config& c = *parsed;
  EXPECT_EQ(c.zdsoft.name, "zdht");
  EXPECT_EQ(c.zdsoft.version, "1.0.0");
  EXPECT_EQ(c.zdsoft.domain, "example.com:8443");
  EXPECT_TRUE(c.zdsoft.ssl);
  EXPECT_EQ(c.zdsoft.up_files_path, "upFiles");
  EXPECT_EQ(c.zdsoft.temp_path, "upFiles/temp");
  EXPECT_EQ(c.zdsoft.temp_pic_path, "tempPic");
  EXPECT_EQ(c.server.port, 8080);
  EXPECT_EQ(c.server.mode, "release");
  EXPECT_EQ(c.mysql.port, 3307);
  EXPECT_EQ(c.mysql.password, "p#ss: word");
  EXPECT_EQ(c.mysql.charset, "utf8mb4");
  EXPECT_EQ(c.mysql.max_idle_conns, 10);
  // Negative numbers pass through unchanged; the parser applies no range of its own to this field.
  EXPECT_EQ(c.mysql.max_open_conns, -1);
  EXPECT_EQ(c.redis.database, 2);
  EXPECT_EQ(c.redis.password, "");
  EXPECT_EQ(c.token.header, "Authorization");
  EXPECT_EQ(c.token.secret, "s3cret");
  EXPECT_EQ(c.token.expire_time, 30);
  EXPECT_EQ(c.user.password.max_retry_count, 5);
  EXPECT_EQ(c.user.password.lock_time, 10);
}

// Covers the ways a value can be missing: no document, a comment alone, an empty document, a
// section that is null through a bare key or a tilde, and a null scalar inside a section. Each
// leaves the fields at zero values instead of reporting a type error.
TEST(Config, MissingDocumentAndAbsentKeysGiveZeroValues) {
  for (const char* text : {"", "# only a comment\n", "---\n", "zdsoft:\nserver: ~\n",
                           "server:\n  port:\n  mode: null\n"}) {
    SCOPED_TRACE(text);
    auto parsed = config::ParseConfig(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(parsed->server.port, 0);
    EXPECT_EQ(parsed->server.mode, "");
    EXPECT_FALSE(parsed->zdsoft.ssl);
    EXPECT_EQ(parsed->token.secret, "");
  }
}

// Types follow the YAML tag, not what the text could be converted to. A quoted "8080" is a string
// and is refused for an integer field, while the same digits without quotes are accepted in the
// full-file test.
TEST(Config, ValuesThatDoNotFitTheirTypeAreParseFailures) {
  struct Case {
    const char* text;
    const char* error_part;
  };
  // Each error_part is searched for inside the message, so some cases leave out the line prefix.
  // The twenty-digit port is above the int64 maximum of about 9.2e18, so it is reported as a
  // float, and its text is cut to seven characters followed by dots.
  const Case cases[] = {
      {"server:\n  port: \"8080\"\n", "line 2: cannot unmarshal !!str `8080` into int64"},
      {"server:\n  port: '8080'\n", "cannot unmarshal !!str `8080` into int64"},
      {"mysql:\n  port: abc\n", "line 2: cannot unmarshal !!str `abc` into int64"},
      {"mysql:\n  port: 3306.5\n", "cannot unmarshal !!float `3306.5` into int64"},
      {"mysql:\n  port: 99999999999999999999\n",
       "cannot unmarshal !!float `9999999...` into int64"},
      {"redis:\n  port: [6379]\n", "cannot unmarshal !!seq into int64"},
      {"zdsoft:\n  ssl: \"true\"\n", "cannot unmarshal !!str `true` into bool"},
      {"zdsoft:\n  ssl: maybe\n", "cannot unmarshal !!str `maybe` into bool"},
      {"zdsoft:\n  name: {a: 1}\n", "cannot unmarshal !!map into string"},
      {"zdsoft: 5\n", "into config.ZdsoftConfig"},
      {"just a word\n", "into config.Config"},
      {"server:\n  port: 1\n  port: 2\n", "mapping key \"port\" already defined at line 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = config::ParseConfig(c.text);
    ASSERT_FALSE(parsed.ok());
    EXPECT_NE(parsed.error().find(c.error_part), std::string::npos) << parsed.error();
    // Calling rfind with position 0 can match only at the start, so this is a prefix test. It
    // holds duplicate keys to the same heading as type mismatches.
    EXPECT_EQ(parsed.error().rfind("yaml: unmarshal errors:\n  ", 0), 0u) << parsed.error();
  }
}

// The unclosed list fails inside yaml-cpp before any field is looked at, so the message carries
// that library's error position instead of the unmarshal heading.
TEST(Config, SyntaxErrorsCarryTheParsersText) {
  auto parsed = config::ParseConfig("server: [1\n");
  ASSERT_FALSE(parsed.ok());
  EXPECT_NE(parsed.error().find("yaml-cpp: error at line"), std::string::npos) << parsed.error();
}

// The accepted words come in lower case, capitalised and upper case forms. Other mixtures, such as
// oN, are plain text and therefore fail for a boolean field.
TEST(Config, BooleanWords) {
  struct Case {
    const char* word;
    bool want;
  };
  const Case cases[] = {
      {"true", true}, {"True", true},   {"TRUE", true},   {"y", true},      {"Y", true},
      {"yes", true},  {"Yes", true},    {"YES", true},    {"on", true},     {"On", true},
      {"ON", true},   {"false", false}, {"False", false}, {"FALSE", false}, {"n", false},
      {"N", false},   {"no", false},    {"No", false},    {"NO", false},    {"off", false},
      {"Off", false}, {"OFF", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    auto parsed = config::ParseConfig(std::string("zdsoft:\n  ssl: ") + c.word + "\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(parsed->zdsoft.ssl, c.want);
  }
  EXPECT_FALSE(config::ParseConfig("zdsoft:\n  ssl: oN\n").ok());
}

TEST(Config, OutsideServiceKeysKeepTheirDefaultsWhenAbsent) {
  auto defaults = config::ParseConfig("");
  ASSERT_TRUE(defaults.ok());
  // Comparing with a default-constructed Config keeps the default values in one place, so changing
  // them there does not break this test.
  EXPECT_EQ(defaults->user.init_password, config::Config().user.init_password);
  EXPECT_EQ(defaults->public_ip.echo_services, config::Config().public_ip.echo_services);

  auto parsed = config::ParseConfig(
      "user:\n  initPassword: \"000111\"\nipLocation:\n  ip9Url: http://127.0.0.1:9/\n"
      "publicIp:\n  echoServices: []\n");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->user.init_password, "000111");
  EXPECT_EQ(parsed->ip_location.ip9_url, "http://127.0.0.1:9/");
  EXPECT_EQ(parsed->ip_location.tencent_url, "");
  // A list that is present but empty replaces the default list; only an absent key keeps it. The
  // last check shows that a single scalar is not taken as a list of one.
  EXPECT_TRUE(parsed->public_ip.echo_services.empty());
  EXPECT_FALSE(config::ParseConfig("publicIp:\n  echoServices: one\n").ok());
}

// The field receives the scalar as written in the file, not a number or boolean printed back.
// Version 1.0 therefore stays "1.0" and does not shrink to "1".
TEST(Config, TextFieldsTakeAnyScalar) {
  auto parsed = config::ParseConfig("zdsoft:\n  name: 123\n  version: 1.0\n  domain: true\n");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->zdsoft.name, "123");
  EXPECT_EQ(parsed->zdsoft.version, "1.0");
  EXPECT_EQ(parsed->zdsoft.domain, "true");
}

// A default Config has an empty secret, which ParseConfig lets through, so a start must also call
// CheckRequired. The error names the key so that an operator can find it.
TEST(Config, EmptyTokenSecretStopsTheStart) {
  config::Config c;
  common::Status status = config::CheckRequired(c);
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().find("token.secret"), std::string::npos);
  c.token.secret = "x";
  EXPECT_TRUE(config::CheckRequired(c).ok());
}

// The key functions take no arguments and read prefixes set by the last InitRedisKeys call. The
// second call must replace the first set, and an empty name still leaves the leading colon. The
// prefixes stay that way after the test, so other tests in this process must set their own.
TEST(Config, RedisKeyPrefixesFollowTheName) {
  config::Config c;
  c.zdsoft.name = "abc";
  types::InitRedisKeys(c);
  EXPECT_EQ(types::CaptchaCodeKey(), "abc:captcha:code:");
  EXPECT_EQ(types::LoginPasswordErrorKey(), "abc:login:password:error:");
  EXPECT_EQ(types::UserTokenKey(), "abc:user:token:");
  c.zdsoft.name = "";
  types::InitRedisKeys(c);
  EXPECT_EQ(types::CaptchaCodeKey(), ":captcha:code:");
  EXPECT_EQ(types::UserTokenKey(), ":user:token:");
}

// Gives each test its own folder tree, with bin standing for the executable's folder and work for
// the working folder. Both start empty, so a test writes application.yaml only where it wants the
// loader to find one.
class ConfigFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/config_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    exe_ = root_ / "bin";
    work_ = root_ / "work";
    fs::create_directories(exe_);
    fs::create_directories(work_);
  }
  void TearDown() override { fs::remove_all(root_); }

  static void Write(const fs::path& folder, const std::string& text) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a test loads it.
    std::ofstream(folder / "application.yaml") << text;
  }

  fs::path root_, exe_, work_;
};

TEST_F(ConfigFiles, TheFileBesideTheExecutableWins) {
  Write(exe_, "zdsoft:\n  name: beside\n");
  Write(work_, "zdsoft:\n  name: working\n");
  auto loaded = config::LoadFromFolders(exe_.string(), work_.string());
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded->zdsoft.name, "beside");
}

// The fallback is for a missing file only. When the file beside the executable exists but does not
// parse, its error is returned with a prefix and the valid file in the working folder is not used.
TEST_F(ConfigFiles, AnInvalidFileBesideTheExecutableIsFinal) {
  Write(exe_, "server:\n  port: \"8080\"\n");
  Write(work_, "zdsoft:\n  name: working\n");
  auto loaded = config::LoadFromFolders(exe_.string(), work_.string());
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().rfind("解析配置文件失败: yaml: unmarshal errors:", 0), 0u)
      << loaded.error();
}

TEST_F(ConfigFiles, TheWorkingFolderIsTheFallBack) {
  Write(work_, "zdsoft:\n  name: working\n");
  auto loaded = config::LoadFromFolders(exe_.string(), work_.string());
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded->zdsoft.name, "working");
  // Without a known executable folder the search goes straight to the working folder.
  loaded = config::LoadFromFolders(std::nullopt, work_.string());
  ASSERT_TRUE(loaded.ok()) << loaded.error();
}

// When both folders lack the file, the message quotes the working folder's path twice, once in the
// advice and once in the system's own error text, and not the path beside the executable.
TEST_F(ConfigFiles, NoFileNamesTheWorkingFolderPath) {
  const std::string path = (work_ / "application.yaml").string();
  auto loaded = config::LoadFromFolders(exe_.string(), work_.string());
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(),
            "无法读取配置文件 " + path +
                "（请确保 application.yaml 在可执行文件同目录或当前工作目录）: open " + path +
                ": No such file or directory");
}

// The working folder is passed as a result that may hold an error. With no executable folder to
// try first, that error is what ends the load, and its text is kept behind the prefix.
TEST_F(ConfigFiles, AnUnknownWorkingFolderStopsTheStart) {
  auto loaded = config::LoadFromFolders(std::nullopt, common::MakeError("getwd: gone"));
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(), "获取工作目录失败: getwd: gone");
}

// EXPECT_EXIT runs the block in a child process, so neither the chdir nor the exit touches the
// other tests. A failed chdir leaves with 3, which cannot be mistaken for the expected status 2,
// and the pattern is matched against what the child wrote to stderr.
TEST_F(ConfigFiles, LoadOrExitEndsWithStatus2) {
  // The test binary's own folder holds no application.yaml; the working folder is empty too.
  EXPECT_EXIT(
      {
        if (chdir(work_.c_str()) != 0) std::exit(3);
        config::LoadOrExit();
      },
      ::testing::ExitedWithCode(2), "无法读取配置文件 .*application.yaml");
}

TEST_F(ConfigFiles, LoadFromFileReportsUnreadableFiles) {
  auto loaded = config::LoadFromFile((work_ / "missing.yaml").string());
  ASSERT_FALSE(loaded.ok());
  EXPECT_NE(loaded.error().find("open "), std::string::npos);
  Write(work_, "token:\n  secret: abc\n");
  loaded = config::LoadFromFile((work_ / "application.yaml").string());
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded->token.secret, "abc");
}

}  // namespace

namespace {

// Unlike the port, which falls to zero when absent, these limits start from nonzero defaults. The
// second document has an http section without keepAliveTimeoutSeconds, and that one stays 30, so
// defaults hold key by key and not just for a missing section.
TEST(Config, HttpLimitsLoadAndAbsentKeysKeepTheDefaults) {
  auto defaults = config::ParseConfig("server:\n  port: 8080\n");
  ASSERT_TRUE(defaults.ok()) << defaults.error();
  EXPECT_EQ(defaults->http.max_header_bytes, 64 * 1024);
  EXPECT_EQ(defaults->http.max_body_bytes, int64_t{256} << 20);
  EXPECT_EQ(defaults->http.header_timeout_seconds, 10);
  EXPECT_EQ(defaults->http.keep_alive_timeout_seconds, 30);
  EXPECT_EQ(defaults->http.shutdown_grace_seconds, 10);

  auto set = config::ParseConfig(
      "http:\n  maxHeaderBytes: 16384\n  maxBodyBytes: 1048576\n  headerTimeoutSeconds: 5\n"
      "  shutdownGraceSeconds: 3\n");
  ASSERT_TRUE(set.ok()) << set.error();
  EXPECT_EQ(set->http.max_header_bytes, 16384);
  EXPECT_EQ(set->http.max_body_bytes, 1048576);
  EXPECT_EQ(set->http.header_timeout_seconds, 5);
  EXPECT_EQ(set->http.keep_alive_timeout_seconds, 30);
  EXPECT_EQ(set->http.shutdown_grace_seconds, 3);
}

}  // namespace
