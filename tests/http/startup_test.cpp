// The real executable's life: it starts its own MariaDB and Redis from the folders beside it,
// starts them again when they end, serves, and on a stop signal shuts down with status 0 leaving
// no child behind; killed outright, its children die with it; a busy port or a missing MySql
// folder ends the start as documented.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/process_support.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using testing_support::ChildNamed;
using testing_support::ChildrenOf;
using testing_support::FreePort;
using testing_support::IsGone;
using testing_support::WaitFor;
using testing_support::WriteFile;

// Goes into both redis.conf and application.yaml; the two must agree or the program cannot log in
// to its Redis.
constexpr const char* kRedisPassword = "startup-redis-pass";

// A folder laid out as the run command lays it out: the executable, application.yaml, MySql/
// with a fresh data folder and Redis/.
class ServerFolder {
 public:
  // The order matters: the ports are chosen first because the config files contain them, and the
  // process object comes last, once the folder is complete. Without servers, the folder holds only
  // the executable and application.yaml. Starting the program is left to the test.
  explicit ServerFolder(bool with_servers) {
    // The process id keeps parallel test runs apart, and the counter keeps apart the folders of
    // one run.
    dir_ = fs::temp_directory_path() /
           ("zdht-startup-" + std::to_string(getpid()) + "-" + std::to_string(counter_++));
    // A process id can come round again, so a folder left by an earlier run is cleared first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // A copy, not a link: the program looks for its folders beside its own real path.
    fs::copy_file(testing_support::BinaryDir() + "/backend/zdht", dir_ / "zdht");
    http_port_ = FreePort();
    mysql_port_ = FreePort();
    redis_port_ = FreePort();
    if (with_servers) LayOutServers();
    WriteFile(dir_ / "application.yaml", Yaml());
    server_.emplace(dir_);
  }
  ~ServerFolder() {
    // The process object goes before the folder it was given.
    server_.reset();
    std::error_code ignored;
    // The error_code form does not throw, which a destructor must not do; a folder that cannot be
    // removed is left behind.
    fs::remove_all(dir_, ignored);
  }

  testing_support::ServerProcess& server() { return *server_; }
  int http_port() const { return http_port_; }

 private:
  // Links the machine's own servers into the folder, writes their config files and creates an
  // empty database. It returns void because gtest's ASSERT macros cannot be used in a constructor.
  void LayOutServers() {
    fs::create_directories(dir_ / "MySql/bin");
    fs::create_directories(dir_ / "Redis");
    // The installed MariaDB binary appears under the name mysqld, which is the name the program
    // reports when it finds none.
    fs::create_symlink("/usr/sbin/mariadbd", dir_ / "MySql/bin/mysqld");
    fs::create_symlink("/usr/bin/redis-server", dir_ / "Redis/redis-server");
    std::string mysql = (dir_ / "MySql").string();
    // MariaDB refuses to run as root unless told to by name, so the line is added only when the
    // tests run as root.
    std::string as_root = getuid() == 0 ? "user = root\n" : "";
    // basedir and datadir deliberately name another place than MySql/data, where the data is
    // created. The server can come up only if the program supplies the real paths.
    WriteFile(dir_ / "MySql/my.ini",
              "[mysqld]\nbasedir = /old/place\ndatadir = /old/place/data\nport = " +
                  std::to_string(mysql_port_) + "\nbind-address = 127.0.0.1\nsocket = " + mysql +
                  "/s.sock\npid-file = " + mysql +
                  "/m.pid\nlc-messages-dir = /usr/share/mysql\n"
                  "character-sets-dir = /usr/share/mysql/charsets\n" +
                  as_root);
    // Temporary tables beside the data: a MariaDB starting elsewhere clears those of /tmp.
    std::string install = "mariadb-install-db --no-defaults --datadir=" + mysql + "/data " +
                          "--tmpdir=" + mysql + " " + (getuid() == 0 ? "--user=root " : "") +
                          "--auth-root-authentication-method=normal --skip-test-db "
                          ">/dev/null 2>&1";
    // A machine short of memory can fail the install now and then; a fresh try usually passes.
    int installed = -1;
    // Starts from -1 so that the first try runs, and stops at the first status 0 or after three
    // tries.
    for (int attempt = 0; attempt < 3 && installed != 0; ++attempt) {
      // Clears what a failed try left, so the next one begins with no data folder.
      fs::remove_all(dir_ / "MySql/data");
      installed = std::system(install.c_str());
    }
    ASSERT_EQ(installed, 0);
    // "daemonize no" keeps Redis in the foreground as a direct child, which the tests count and
    // look up by name. The empty save turns off snapshots.
    WriteFile(dir_ / "Redis/redis.conf", "port " + std::to_string(redis_port_) +
                                             "\nbind 127.0.0.1\ndaemonize no\nsave \"\"\n"
                                             "requirepass " +
                                             kRedisPassword + "\n");
  }

  // Ports and the Redis password repeat those in my.ini and redis.conf. The database is the system
  // one the install creates, opened as root with the empty password that the install's normal
  // authentication allows.
  std::string Yaml() const {
    return "zdsoft:\n  name: startup-test\n  upFilesPath: upFiles/\n  tempPath: upFiles/temp/\n"
           "  tempPicPath: tempPic/\n"
           "server:\n  port: " +
           std::to_string(http_port_) +
           "\n  mode: release\n"
           "mysql:\n  host: 127.0.0.1\n  port: " +
           std::to_string(mysql_port_) +
           "\n  database: mysql\n  username: root\n  password: \"\"\n  charset: utf8mb4\n"
           "  maxIdleConns: 2\n  maxOpenConns: 4\n"
           "redis:\n  host: 127.0.0.1\n  port: " +
           std::to_string(redis_port_) + "\n  password: \"" + kRedisPassword +
           "\"\ntoken:\n  header: Authorization\n  secret: startup-test-secret\n  expireTime: 30\n"
           "publicIp:\n  echoServices: []\n";
  }

  // Shared by all folders of the process, so the test that makes one folder for each signal gets
  // two different names.
  static inline int counter_ = 0;
  fs::path dir_;
  // Optional because it needs dir_, which is known only inside the constructor, and because the
  // destructor must end it early.
  std::optional<testing_support::ServerProcess> server_;
  int http_port_ = 0, mysql_port_ = 0, redis_port_ = 0;
};

TEST(Startup, StopSignalShutsDownWithStatusZeroAndNoChildLeft) {
  // Each signal gets its own folder and process, so the second round owes nothing to the first.
  for (int stop_signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(stop_signal);
    ServerFolder folder(/*with_servers=*/true);
    int pid = folder.server().Start();
    ASSERT_TRUE(folder.server().WaitServing(60s)) << folder.server().Console();
    std::string console = folder.server().Console();
    EXPECT_NE(console.find("  [MySQL] 已启动成功（端口"), std::string::npos) << console;
    EXPECT_NE(console.find("  [Redis] 已启动成功（端口"), std::string::npos) << console;

    httplib::Client client("127.0.0.1", folder.http_port());
    auto page = client.Get("/");
    // The result is empty when no response came, so it is tested before its status is read.
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);

    // Listed before the signal, because once the parent has ended its children can no longer be
    // found through it.
    std::vector<int> children = ChildrenOf(pid);
    EXPECT_EQ(children.size(), 2u) << "MariaDB and Redis";
    kill(pid, stop_signal);
    auto status = folder.server().WaitExit(30s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    // Polled by process id, since a child may take a moment to disappear after the server has
    // exited.
    for (int child : children) EXPECT_TRUE(WaitFor([&] { return IsGone(child); }, 10s)) << child;
  }
}

TEST(Startup, AChildServerThatDiesIsReapedLoggedAndStartedAgain) {
  ServerFolder folder(/*with_servers=*/true);
  int pid = folder.server().Start();
  ASSERT_TRUE(folder.server().WaitServing(60s)) << folder.server().Console();
  // Looks afresh on each call, because the restarted Redis has a new process id.
  auto redis_child = [&] { return ChildNamed(pid, "redis-server"); };
  int redis = redis_child();
  ASSERT_GT(redis, 0) << folder.server().Console();

  // SIGKILL cannot be caught, so to the server this is an unexpected end. The expected line holds
  // the old process id and the signal.
  kill(redis, SIGKILL);
  std::string line = "  [Redis] 进程 " + std::to_string(redis) +
                     " 已意外结束：被信号 9（SIGKILL）终止，1 秒后重新启动";
  ASSERT_TRUE(
      WaitFor([&] { return folder.server().Console().find(line) != std::string::npos; }, 10s))
      << folder.server().Console();
  // A dead child stays a zombie until its parent collects it, so this shows that the server waits
  // for its children.
  EXPECT_TRUE(WaitFor([&] { return !testing_support::IsZombie(redis); }, 5s)) << "reaped";
  // Asked after the old process has been reaped, so the name now belongs to the new one.
  ASSERT_TRUE(WaitFor([&] { return redis_child() > 0; }, 10s)) << folder.server().Console();
  EXPECT_NE(folder.server().Console().find("  [Redis] 已重新启动（进程 " +
                                           std::to_string(redis_child()) + "）"),
            std::string::npos)
      << folder.server().Console();
  EXPECT_EQ(ChildrenOf(pid).size(), 2u) << "MariaDB still runs beside the new Redis";

  httplib::Client client("127.0.0.1", folder.http_port());
  auto page = client.Get("/");
  ASSERT_TRUE(page) << "the server goes on serving";
  EXPECT_EQ(page->status, 200);
  kill(pid, SIGTERM);
  auto status = folder.server().WaitExit(30s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  // The search starts just past the expected report: if that begins at byte 500 and is 90 bytes
  // long, at byte 590. A second report after it, from the stop signal, would be found.
  EXPECT_EQ(folder.server().Console().find("已意外结束",
                                           folder.server().Console().find(line) + line.size()),
            std::string::npos)
      << "the shutdown's own stops are not reported";
}

TEST(Startup, ChildrenDieWithAKilledServer) {
  ServerFolder folder(/*with_servers=*/true);
  int pid = folder.server().Start();
  ASSERT_TRUE(folder.server().WaitServing(60s)) << folder.server().Console();
  // Needed before the kill for the process ids, which are all that is left to check by afterwards.
  std::vector<int> children = ChildrenOf(pid);
  ASSERT_EQ(children.size(), 2u);
  // The server gets no chance to run any shutdown code, so the children must end without its help.
  kill(pid, SIGKILL);
  // The exit status does not matter here; the wait only lets the server go first.
  folder.server().WaitExit(10s);
  for (int child : children) EXPECT_TRUE(WaitFor([&] { return IsGone(child); }, 10s)) << child;
}

TEST(Startup, BusyPortEndsWithStatusOneAndItsMessage) {
  // Both servers are laid out, so the taken port is the one thing in the way of the start.
  ServerFolder folder(/*with_servers=*/true);
  httplib::Server blocker;
  // The port is bound before the program starts and held until the test ends, though nothing is
  // served on it.
  ASSERT_TRUE(blocker.bind_to_port("0.0.0.0", folder.http_port()));
  int pid = folder.server().Start();
  auto status = folder.server().WaitExit(60s);
  ASSERT_TRUE(status.has_value()) << folder.server().Console();
  EXPECT_EQ(*status, 1);
  // The message carries the configured port: for 18080 it begins "端口 :18080".
  std::string expected = "端口 :" + std::to_string(folder.http_port()) +
                         " 被占用，无法启动。请关闭占用该端口的程序，或修改 application.yaml 中的 "
                         "server.port 后重试。";
  EXPECT_NE(folder.server().Console().find(expected), std::string::npos)
      << folder.server().Console();
  EXPECT_TRUE(ChildrenOf(pid).empty());
}

TEST(Startup, MissingMysqlFolderEndsWithStatusOne) {
  // MySql/ and Redis/ are both absent, and the messages expected are those about MySQL.
  ServerFolder folder(/*with_servers=*/false);
  folder.server().Start();
  auto status = folder.server().WaitExit(60s);
  ASSERT_TRUE(status.has_value()) << folder.server().Console();
  EXPECT_EQ(*status, 1);
  std::string console = folder.server().Console();
  // Two texts are expected: one says that mysqld was not found, the other that the MySQL service
  // is missing.
  EXPECT_NE(console.find("  [MySQL] 未找到 mysqld"), std::string::npos) << console;
  EXPECT_NE(console.find("MySQL 服务缺失"), std::string::npos) << console;
}

}  // namespace
