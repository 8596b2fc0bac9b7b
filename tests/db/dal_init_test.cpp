/*
 * Checks the status that dal::OpenDal ends with, and the folder GetMysqlBinDir finds, against
 * hand-made working folders and the test servers. Status 0 means the configured servers answered,
 * 1 that a server is silent and no usable local copy was found, 2 that the database could not be
 * opened. The fixture moves the whole process into a folder per case, so cases cannot run side by
 * side in one process.
 */
#include "framework/dal/dal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

// Runs each case in a working folder of its own, so that the search for MySql/ and Redis/ below
// the working folder sees only what the case lays out.
class InitDalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    dir_ = fs::path(testing_support::TestEnv::Get().temp_dir()) /
           ("init-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    // The process leaves the folder before it is removed; otherwise the next SetUp would ask for a
    // current path that no longer exists, and fs::current_path() would throw.
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }

  static dal::MysqlAddress RunningMysql() {
    const auto& c = testing_support::TestEnv::Get().config();
    return {c.mysql.host, c.mysql.port};
  }

  fs::path old_cwd_;
  fs::path dir_;
};

TEST_F(InitDalTest, AnsweringMysqlOnlyGetsItsConfigurationUpdated) {
  fs::create_directories(dir_ / "MySql");
  // The two settings are spaced differently, and only their values may change: basedir becomes the
  // MySql folder, datadir that folder plus /data. The temporary stream closes at the end of the
  // statement, so the text is written before OpenDal reads it.
  std::ofstream(dir_ / "MySql" / "my.cnf") << "[mysqld]\n basedir = /old\ndatadir=/old/data\n";
  dal::DalConfig config;
  config.mysql = RunningMysql();
  EXPECT_EQ(dal::OpenDal(config), 0);
  std::ifstream in(dir_ / "MySql" / "my.cnf");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string mysql = (dir_ / "MySql").string();
  EXPECT_EQ(text, "[mysqld]\n basedir = " + mysql + "\ndatadir=" + mysql + "/data\n");
  EXPECT_EQ(dal::GetMysqlBinDir(), mysql + "/bin");
}

TEST_F(InitDalTest, MysqlFolderWithoutConfigurationIsNotFound) {
  fs::create_directories(dir_ / "MySql" / "bin");
  EXPECT_EQ(dal::GetMysqlBinDir(), "");
}

TEST_F(InitDalTest, SilentMysqlWithoutLocalFolderEndsWithStatus1) {
  dal::DalConfig config;
  config.mysql = dal::MysqlAddress{"127.0.0.1", 1};
  EXPECT_EQ(dal::OpenDal(config), 1);
}

TEST_F(InitDalTest, MissingMysqlProgramEndsWithStatus1) {
  fs::create_directories(dir_ / "MySql");
  // An almost empty my.ini is enough for the folder to be recognised, so the start gets as far as
  // listing bin/mysqld as absent.
  std::ofstream(dir_ / "MySql" / "my.ini") << "[mysqld]\n";
  dal::DalConfig config;
  config.mysql = dal::MysqlAddress{"127.0.0.1", 1};
  testing::internal::CaptureStderr();
  EXPECT_EQ(dal::OpenDal(config), 1);
  std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("MySQL 文件缺失"), std::string::npos) << shown;
  EXPECT_NE(shown.find("  - bin/mysqld\n"), std::string::npos) << shown;
}

TEST_F(InitDalTest, SilentRedisWithoutLocalFolderEndsWithStatus1) {
  dal::DalConfig config;
  config.redis = dal::RedisOptions{"127.0.0.1", 1, 0, ""};
  testing::internal::CaptureStderr();
  EXPECT_EQ(dal::OpenDal(config), 1);
  std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("Redis 服务缺失"), std::string::npos) << shown;
}

TEST_F(InitDalTest, UnusableDatabaseEndsWithStatus2) {
  const auto& c = testing_support::TestEnv::Get().config();
  dal::DalConfig config;
  config.gorm = dal::GormOptions{};
  config.gorm->host = c.mysql.host;
  config.gorm->port = c.mysql.port;
  config.gorm->database = c.mysql.database;
  config.gorm->username = c.mysql.username;
  // Host and port are right, so only the login fails, unlike the silent server of status 1.
  config.gorm->password = "wrong password";
  EXPECT_EQ(dal::OpenDal(config), 2);
}

TEST_F(InitDalTest, ReachableServersOpenBothHandles) {
  dal::DalConfig config = dal::DalConfigFromSettings(testing_support::TestEnv::Get().config());
  ASSERT_EQ(dal::OpenDal(config), 0);
  ASSERT_NE(dal::GormDb(), nullptr);
  ASSERT_NE(dal::RedisDb(), nullptr);
  EXPECT_TRUE(dal::GormDb()->Ping().ok());
  EXPECT_TRUE(dal::RedisDb()->Ping().ok());
  dal::CloseDal();
  // The handle can still be dereferenced after CloseDal; Ping is what reports the closed state.
  EXPECT_FALSE(dal::GormDb()->Ping().ok());
}

}  // namespace
