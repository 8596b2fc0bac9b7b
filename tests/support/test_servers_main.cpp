// One MariaDB and one Redis for a whole test run, on free loopback ports in a folder of their own.
//
//   test_servers start <dir> <dbdir>   fresh data folder, servers up, database and user made,
//                                      <dbdir>/schema.sql and seed.sql loaded, <dir>/servers.env
//   test_servers stop <dir>            servers stopped, <dir> removed
//
// The servers are children of a detached supervisor started through the same child-process code
// the server uses: they die with it, so a killed supervisor leaves nothing behind.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/port_probe.h"
#include "platform/process.h"
#include "support/process_support.h"
#include "test_env.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kDatabase = "zdht_test";
constexpr const char* kUser = "zdht";
constexpr auto kStartTimeout = 60s;
constexpr auto kStopTimeout = 20s;

struct Layout {
  fs::path dir;
  fs::path data() const { return dir / "mysql"; }
  // The path is worked out anew by each command, so start and stop must begin from the same text:
  // both make the folder absolute before they build a Layout. A folder whose socket path would
  // reach 100 bytes gets a short name in the system's temporary folder instead, with a hash of the
  // folder's path to keep runs apart.
  fs::path socket() const {
    fs::path in_dir = dir / "mysql.sock";
    // A Unix socket path has room for 107 bytes.
    if (in_dir.string().size() < 100) return in_dir;
    size_t tag = std::hash<std::string>()(dir.string());
    return fs::temp_directory_path() / ("zdht-test-" + std::to_string(tag) + ".sock");
  }
  fs::path env() const { return dir / "servers.env"; }
  fs::path tmp() const { return dir / "mysql-tmp"; }
  fs::path supervisor_pid() const { return dir / "supervisor.pid"; }
  fs::path log(const std::string& name) const { return dir / (name + ".log"); }
};

bool IsRoot() { return geteuid() == 0; }

// Each byte gives two digits, high half first, so 0xA7 becomes "a7" and 16 bytes become 32
// characters. With nothing but 0-9 and a-f in it, a password made here needs no quoting in the SQL
// setup or in servers.env.
std::string RandomHex(size_t bytes) {
  std::ifstream random("/dev/urandom", std::ios::binary);
  std::string out;
  static constexpr char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < bytes; ++i) {
    unsigned char c = static_cast<unsigned char>(random.get());
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// The start index is compared before it is subtracted because the sizes are unsigned: with a limit
// of 40, a file of 100 lines starts at index 60 and one of 25 lines at 0. A file that cannot be
// opened gives an empty text.
std::string Tail(const fs::path& file, size_t lines) {
  std::ifstream in(file);
  std::vector<std::string> all;
  for (std::string line; std::getline(in, line);) all.push_back(line);
  std::string out;
  for (size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i)
    out += all[i] + "\n";
  return out;
}

// A start can fail before some of these logs exist, so the missing ones are passed over.
void PrintLogs(const Layout& layout) {
  for (const char* name : {"install", "mysql", "redis", "supervisor", "load"}) {
    fs::path file = layout.log(name);
    if (!fs::exists(file)) continue;
    std::cerr << "---- " << file.string() << " (last lines) ----\n" << Tail(file, 40);
  }
}

// A process that is gone or only a zombie no longer runs.
bool IsRunning(int pid) { return !testing_support::IsGone(pid); }

// A recorded pid may by now belong to some other process, so Stop asks here before it sends a
// signal. The supervisor is forked without an exec and therefore still shows the command line of
// the start command. For a process that is gone the file does not open, the text stays empty and
// the answer is false.
bool IsOurSupervisor(int pid) {
  std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
  std::string text((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
  return text.find("test_servers") != std::string::npos;
}

// The supervisor: both servers as its children until SIGTERM.
[[noreturn]] void Supervise(const Layout& layout, int mysql_port, int redis_port,
                            const std::string& redis_password) {
  // A session of its own detaches the supervisor from the caller's terminal. The call needs a
  // process that leads no group, which a freshly forked child is.
  setsid();
  int null_in = open("/dev/null", O_RDONLY);
  int log = open(layout.log("supervisor").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  dup2(null_in, STDIN_FILENO);
  dup2(log, STDOUT_FILENO);
  dup2(log, STDERR_FILENO);
  // The caller's pipes (ctest waits for them to close) must not stay open here.
  for (int fd = 3; fd < 1024; ++fd) close(fd);

  // The signals are blocked before the first server starts, so one that comes early stays pending
  // until sigtimedwait takes it. Unblocked, its default action would end the supervisor without
  // the orderly stop below.
  sigset_t stop;
  sigemptyset(&stop);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stop, sig);
  sigprocmask(SIG_BLOCK, &stop, nullptr);

  platform::SpawnOptions mysql;
  mysql.program = "/usr/sbin/mariadbd";
  // MariaDB accepts --no-defaults only as the first argument. It keeps the machine's own option
  // files from changing the test server.
  mysql.args = {"--no-defaults", "--datadir=" + layout.data().string(),
                "--socket=" + layout.socket().string(), "--port=" + std::to_string(mysql_port),
                "--bind-address=127.0.0.1", "--pid-file=" + (layout.dir / "mysql.pid").string(),
                "--character-set-server=utf8mb4", "--collation-server=utf8mb4_general_ci",
                "--max-connections=1000",
                // Temporary tables in a folder of the run's own: nothing that tidies /tmp can
                // pull them away from under a query.
                "--tmpdir=" + layout.tmp().string(), "--skip-log-bin"};
  if (IsRoot()) mysql.args.push_back("--user=root");
  mysql.stdout_path = layout.log("mysql").string();

  platform::SpawnOptions redis;
  redis.program = "/usr/bin/redis-server";
  // An empty --save turns snapshots off, and without the append-only file nothing of the data is
  // written to disk. Redis must not daemonize: it would fork away, and the recorded pid would no
  // longer be the server's.
  redis.args = {"--port",        std::to_string(redis_port),
                "--bind",        "127.0.0.1",
                "--save",        "",
                "--appendonly",  "no",
                "--daemonize",   "no",
                "--dir",         layout.dir.string(),
                "--requirepass", redis_password};
  redis.stdout_path = layout.log("redis").string();

  // When the second server cannot be started, the first is killed before leaving. _exit is used
  // throughout because this is a forked copy of the start command, whose exit handlers and
  // buffered output belong to the parent.
  for (const auto* options : {&mysql, &redis}) {
    auto pid = platform::SpawnRecorded(*options);
    if (!pid.ok()) {
      std::cerr << pid.error() << std::endl;
      platform::KillRecordedChildren();
      _exit(1);
    }
    std::cerr << "started " << options->program << " as " << *pid << std::endl;
  }

  // Each round waits up to a second for a stop signal, then looks at the children. The supervisor
  // gives up only when both have ended; while one still runs it keeps waiting.
  while (true) {
    timespec second{1, 0};
    int sig = sigtimedwait(&stop, nullptr, &second);
    if (sig > 0) break;
    bool all_gone = true;
    for (int pid : platform::RecordedChildren()) all_gone = all_gone && platform::HasExited(pid);
    if (all_gone) {
      std::cerr << "both servers ended on their own" << std::endl;
      platform::KillRecordedChildren();
      _exit(1);
    }
  }
  std::cerr << "stopping" << std::endl;
  // Both servers get SIGTERM before either is waited for, so they shut down side by side. What is
  // still there after the waits is left to KillRecordedChildren.
  std::vector<int> children = platform::RecordedChildren();
  for (int pid : children) platform::SignalGroup(pid, SIGTERM);
  for (int pid : children) platform::WaitForExit(pid, 15s);
  platform::KillRecordedChildren();
  _exit(0);
}

// Connects as the database root through the socket, without a password, which the normal root
// authentication chosen at install allows. An error from running the client is passed on as it is,
// while an exit code other than 0 becomes an error naming the file.
common::Status LoadSqlFile(const Layout& layout, const fs::path& file) {
  platform::SpawnOptions client;
  client.program = "/usr/bin/mariadb";
  client.args = {"--no-defaults", "--socket=" + layout.socket().string(), "--user=root",
                 "--default-character-set=utf8mb4", kDatabase};
  client.stdin_path = file.string();
  client.stdout_path = layout.log("load").string();
  auto status = platform::RunAndWait(client, 300s);
  if (!status.ok()) return std::move(status).TakeError();
  if (*status != 0) return common::MakeError("loading " + file.string() + " failed");
  return common::Ok();
}

// The text goes to a neighbouring file first and is then renamed over the real name. Both lie in
// one folder, so the rename replaces the file in one step and a reader never meets a half-written
// servers.env. The inner block closes the stream before the rename.
bool WriteEnvAtomically(const Layout& layout, const std::string& text) {
  fs::path temp = layout.env();
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << text;
    if (!out) return false;
  }
  std::error_code error;
  fs::rename(temp, layout.env(), error);
  return !error;
}

// Pass 0 as supervisor when none was started or it has already ended. The logs are printed first
// and the folder is left in place for a closer look. The result is the exit code for Start to
// return.
int Fail(const Layout& layout, int supervisor, const std::string& message) {
  std::cerr << "test_servers start: " << message << "\n";
  PrintLogs(layout);
  if (supervisor > 0) {
    kill(supervisor, SIGTERM);
    if (!platform::WaitForExit(supervisor, kStopTimeout)) kill(supervisor, SIGKILL);
  }
  return 1;
}

int Stop(const fs::path& dir);

// The order matters: old servers stopped, folder emptied, data installed, supervisor forked,
// database and user made, SQL files loaded. servers.env is written last, so its presence means
// that all the earlier steps went through.
int Start(const fs::path& dir, const fs::path& db_dir) {
  Layout layout{fs::absolute(dir)};
  // Servers left from a run that never stopped them go first.
  Stop(layout.dir);
  std::error_code error;
  fs::remove_all(layout.dir, error);
  fs::create_directories(layout.tmp(), error);
  if (error) {
    std::cerr << "cannot create " << layout.dir << ": " << error.message() << "\n";
    return 1;
  }

  platform::SpawnOptions install;
  install.program = "/usr/bin/mariadb-install-db";
  // Its temporary tables in a folder of its own: a MariaDB starting elsewhere removes the ones
  // it finds in its own temporary folder, /tmp by default.
  install.args = {"--no-defaults", "--datadir=" + layout.data().string(),
                  "--tmpdir=" + layout.tmp().string(), "--auth-root-authentication-method=normal",
                  "--skip-test-db"};
  // As root the server must be told to run as root; others run it as themselves.
  if (IsRoot()) install.args.push_back("--user=root");
  install.stdout_path = layout.log("install").string();
  auto installed = platform::RunAndWait(install, 120s);
  if (!installed.ok() || *installed != 0) {
    return Fail(layout, 0, installed.ok() ? "mariadb-install-db failed" : installed.error());
  }

  int mysql_port = testing_support::FreePort();
  int redis_port = testing_support::FreePort();
  while (redis_port == mysql_port) redis_port = testing_support::FreePort();
  if (mysql_port == 0 || redis_port == 0) return Fail(layout, 0, "no free port");

  // As in production, Redis answers only with its password.
  std::string redis_password = RandomHex(16);
  // Output still buffered at the fork would exist in both processes and could appear twice.
  std::cout.flush();
  std::cerr.flush();
  pid_t supervisor = fork();
  if (supervisor < 0) return Fail(layout, 0, "fork failed");
  if (supervisor == 0) Supervise(layout, mysql_port, redis_port, redis_password);
  // Written at once, long before servers.env, so that Stop can find the supervisor of a start that
  // failed or was killed halfway.
  std::ofstream(layout.supervisor_pid()) << supervisor << "\n";

  auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  std::string password = RandomHex(16);
  std::string setup = std::string("CREATE DATABASE IF NOT EXISTS `") + kDatabase +
                      "` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;";
  for (const char* host : {"127.0.0.1", "localhost"}) {
    setup += std::string("CREATE OR REPLACE USER '") + kUser + "'@'" + host + "' IDENTIFIED BY '" +
             password + "';GRANT ALL PRIVILEGES ON `" + kDatabase + "`.* TO '" + kUser + "'@'" +
             host + "';";
  }
  bool ready = false;
  std::string last_error;
  while (std::chrono::steady_clock::now() < deadline) {
    if (platform::HasExited(supervisor)) return Fail(layout, 0, "the supervisor ended early");
    // An open port does not yet mean that SQL is answered, so the setup itself is the last test of
    // readiness. Its error is kept for the message, which has none if the ports never opened.
    if (platform::IsPortOpen("127.0.0.1", mysql_port, 200ms) &&
        platform::IsPortOpen("127.0.0.1", redis_port, 200ms)) {
      common::Status made = testing_support::RunRootSql(layout.socket().string(), setup);
      if (made.ok()) {
        ready = true;
        break;
      }
      last_error = made.error();
    }
    std::this_thread::sleep_for(100ms);
  }
  if (!ready) {
    return Fail(layout, supervisor, "the servers did not get ready in time " + last_error);
  }

  // The schema goes first because the seed rows need its tables. A missing file is only reported,
  // so servers can be started without it.
  for (const char* name : {"schema.sql", "seed.sql"}) {
    fs::path file = db_dir / name;
    if (!fs::exists(file)) {
      std::cout << "no " << file.string() << " yet: not loaded\n";
      continue;
    }
    if (auto loaded = LoadSqlFile(layout, file); !loaded.ok()) {
      return Fail(layout, supervisor, loaded.error());
    }
  }

  std::ostringstream env;
  env << "mysql_port=" << mysql_port << "\n"
      << "mysql_socket=" << layout.socket().string() << "\n"
      << "mysql_database=" << kDatabase << "\n"
      << "mysql_user=" << kUser << "\n"
      << "mysql_password=" << password << "\n"
      << "redis_port=" << redis_port << "\n"
      << "redis_password=" << redis_password << "\n"
      << "supervisor_pid=" << supervisor << "\n";
  if (!WriteEnvAtomically(layout, env.str())) {
    return Fail(layout, supervisor, "cannot write " + layout.env().string());
  }
  std::cout << "MariaDB on 127.0.0.1:" << mysql_port << ", Redis on 127.0.0.1:" << redis_port
            << " (supervisor " << supervisor << ")\n";
  return 0;
}

// servers.env exists only after a complete start; otherwise the pid file written right after the
// fork is used. With neither, pid stays 0, which Stop takes as no supervisor.
int ReadSupervisorPid(const Layout& layout) {
  auto info = testing_support::ReadServersEnv(layout.env().string());
  if (info.ok()) return info->supervisor_pid;
  std::ifstream in(layout.supervisor_pid());
  int pid = 0;
  in >> pid;
  return pid;
}

// A folder that does not exist counts as stopped, which lets Start call this before a first run.
int Stop(const fs::path& dir) {
  Layout layout{fs::absolute(dir)};
  if (!fs::exists(layout.dir)) return 0;
  int pid = ReadSupervisorPid(layout);
  // The test for a positive pid comes first because kill takes 0 and negative numbers as process
  // groups.
  if (pid > 0 && IsRunning(pid) && IsOurSupervisor(pid)) {
    kill(pid, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
    // The supervisor is usually not a child of this process, so it cannot be waited for and is
    // polled instead.
    while (IsRunning(pid) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
    }
    // Its servers die with it.
    if (IsRunning(pid)) kill(pid, SIGKILL);
  }
  fs::path socket = layout.socket();
  std::error_code error;
  // A long folder path puts the socket outside the folder, where remove_all below would not reach
  // it.
  if (socket.parent_path() != layout.dir) fs::remove(socket, error);
  fs::remove_all(layout.dir, error);
  if (error) {
    std::cerr << "cannot remove " << layout.dir << ": " << error.message() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

// The exit code is 2 for a wrong call, 1 for a failed command and 0 for success.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "start") return Start(args[1], args[2]);
  if (args.size() == 2 && args[0] == "stop") return Stop(args[1]);
  std::cerr << "usage: test_servers start <dir> <dbdir> | test_servers stop <dir>\n";
  return 2;
}
