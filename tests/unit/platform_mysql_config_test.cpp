/*
 * Checks how the port and folder settings in the MySQL and Redis configuration files are
 * rewritten. The table tests pass whole texts through the pure rewriting functions and compare
 * every byte, line ends included. The fixture tests then run the functions that read and write
 * real files in a temporary MySql folder. MySQL has two forms of rewriting: the start-up form
 * replaces a key's whole line and also sets the port, while the gentle form changes only the
 * folder values.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/dal/local_servers.h"
#include "framework/dal/mysql_config_file.h"

namespace {

namespace fs = std::filesystem;

// A key counts only at the very start of a line, in lower case and followed by =, with blanks
// allowed between. The replaced line loses its carriage return, so "port=3307\r\n" becomes "port =
// 4406\n", while untouched lines keep theirs. A last line without a line feed stays without one.
TEST(MyIniRewrite, StartUpFormReplacesKeyLinesWhole) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  } cases[] = {
      {"the three keys, other lines kept byte for byte",
       "[mysqld]\r\nbasedir=D:\\old\\MySql\r\ndatadir = D:\\old\\MySql\\data\r\nport=3307\r\n"
       "bind-address = 127.0.0.1\r\n",
       "[mysqld]\r\nbasedir = C:/app/MySql\ndatadir = C:/app/MySql/data\nport = 4406\n"
       "bind-address = 127.0.0.1\r\n"},
      {"no basedir line stays without one", "[mysqld]\nport=3307\n", "[mysqld]\nport = 4406\n"},
      {"every group's port line", "[client]\nport=1\n[mysqld]\nport = 2\n",
       "[client]\nport = 4406\n[mysqld]\nport = 4406\n"},
      {"a key that only begins with port is another key", "port-open-timeout=5\nports=1\n",
       "port-open-timeout=5\nports=1\n"},
      {"indented key is left alone", "  basedir=/old\n", "  basedir=/old\n"},
      {"key must be followed by =", "basedirs=/old\nbasedir\n", "basedirs=/old\nbasedir\n"},
      {"letter case matters", "BaseDir=/old\n", "BaseDir=/old\n"},
      {"last line without line feed", "datadir\t=/old", "datadir = C:/app/MySql/data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The folders go in with backslashes and are expected with forward slashes.
    EXPECT_EQ(dal::RewriteMyIniText(c.text, "C:\\app\\MySql", "C:\\app\\MySql\\data", 4406),
              c.expected);
  }
}

// Unlike the MySQL keys, the keyword may be indented and in any letter case, and it is separated
// from its value by blanks. A bare port without a value is left as it stands.
TEST(RedisConfRewrite, EveryPortDirectiveTakesThePort) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  } cases[] = {
      {"the directive, other lines kept", "bind 127.0.0.1\nport 6380\nsave \"\"\n",
       "bind 127.0.0.1\nport 7391\nsave \"\"\n"},
      {"indented, any letter case, tab", "  PORT\t6380\n", "port 7391\n"},
      {"other keywords stay", "tls-port 0\nports 1\nport\n# port 1\n",
       "tls-port 0\nports 1\nport\n# port 1\n"},
      {"no port line stays without one", "bind 127.0.0.1", "bind 127.0.0.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dal::RewriteRedisPortText(c.text, 7391), c.expected);
  }
}

// Everything up to the value survives, indentation and blanks around = included; the rest of the
// line is replaced together with its carriage return. Port lines are not touched in this form.
TEST(MyIniRewrite, GentleFormKeepsTheLineBeginning) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  } cases[] = {
      {"spacing kept", "  basedir\t=  D:\\old\r\n", "  basedir\t=  /srv/MySql\n"},
      {"no spaces", "datadir=/old\n", "datadir=/srv/MySql/data\n"},
      {"already right stays equal", "basedir = /srv/MySql\n", "basedir = /srv/MySql\n"},
      {"other keys untouched", "basedir_x=/old\nport=1\n", "basedir_x=/old\nport=1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dal::UpdateMysqlConfigText(c.text, "/srv/MySql", "/srv/MySql/data"), c.expected);
  }
}

class MysqlFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("mysql-config-test-" + std::to_string(getpid()));
    fs::create_directories(base_ / "MySql");
  }
  void TearDown() override { fs::remove_all(base_); }

  // Reads in binary mode so that line ends are compared as they stand in the file.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  fs::path base_;
};

// The caller passes the parent folder; the MySql folder, its my.ini and the data folder are all
// derived from it.
TEST_F(MysqlFolderTest, PrepareMyIniPointsTheFileAtTheFolder) {
  std::ofstream(base_ / "MySql" / "my.ini", std::ios::binary)
      << "[mysqld]\nbasedir=/old\ndatadir=/old/data\nport=3307\n";
  dal::PrepareMyIni(base_.string(), 4406);
  std::string mysql = (base_ / "MySql").string();
  EXPECT_EQ(Read(base_ / "MySql" / "my.ini"),
            "[mysqld]\nbasedir = " + mysql + "\ndatadir = " + mysql + "/data\nport = 4406\n");
}

TEST_F(MysqlFolderTest, PrepareMyIniWithoutFileWritesNothing) {
  dal::PrepareMyIni(base_.string(), 4406);
  EXPECT_FALSE(fs::exists(base_ / "MySql" / "my.ini"));
}

// The file already holds the wanted text, so the first call must succeed without writing. Both the
// read-only mode and the unchanged time stamp show this; the time still tells when the tests run
// as root, whom file modes do not stop.
TEST_F(MysqlFolderTest, UpdateWritesOnlyWhenTheTextChanges) {
  std::string mysql = (base_ / "MySql").string();
  fs::path cnf = base_ / "MySql" / "my.cnf";
  std::ofstream(cnf) << "basedir = " << mysql << "\n";
  auto before = fs::last_write_time(cnf);
  fs::permissions(cnf, fs::perms::owner_read, fs::perm_options::replace);
  // Unchanged text: no write, so a read-only file is no error.
  EXPECT_TRUE(dal::UpdateMysqlConfigFile(cnf.string(), mysql).ok());
  EXPECT_EQ(fs::last_write_time(cnf), before);

  // The owner needs the write right back, both for the new content below and for the update that
  // follows.
  fs::permissions(cnf, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  std::ofstream(cnf) << "datadir = /old\n";
  EXPECT_TRUE(dal::UpdateMysqlConfigFile(cnf.string(), mysql).ok());
  // The data folder is derived from the MySql folder, and no basedir line is added where there was
  // none.
  EXPECT_EQ(Read(cnf), "datadir = " + mysql + "/data\n");
}

// The message must name the file, so that a reader can tell which path was tried.
TEST_F(MysqlFolderTest, UpdateReportsAMissingFile) {
  auto status = dal::UpdateMysqlConfigFile((base_ / "MySql" / "none.ini").string(), "/x");
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().find("none.ini"), std::string::npos);
}

}  // namespace
