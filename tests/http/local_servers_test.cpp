// The server's own MariaDB and Redis in a run folder prepared as a new user gets it: MariaDB
// killed is started again under the running server, a stop lets a request in progress finish
// and MariaDB shut down cleanly, no account signs in without a password, and the ports of
// application.yaml are the only ones.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/log/log.h"
#include "support/process_support.h"
#include "support/run_folder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::ChildrenOf;
using testing_support::FreePort;
using testing_support::IsGone;
using testing_support::PreparedRun;
using testing_support::ReadFile;
using testing_support::ServerProcess;
using testing_support::WaitFor;
using testing_support::WriteFile;

namespace {

// The search resumes one character after each hit, not after the whole match, so overlapping hits
// count too: "aa" occurs twice in "aaa". No hit gives 0.
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The answer's envelope code, or 0 without an answer.
int CodeOf(const httplib::Result& answer) {
  if (!answer) return 0;
  // With exceptions off, a body that is not JSON parses to a discarded value. That is not an
  // object, so it ends as 0, the same as an object without a code.
  json body = json::parse(answer->body, nullptr, /*allow_exceptions=*/false);
  return body.is_object() ? body.value("code", 0) : 0;
}

// The answer's envelope message, or "" without one.
std::string MsgOf(const httplib::Result& answer) {
  // A missing answer, a malformed body and an envelope without msg all come back as "", so compare
  // with a concrete text to prove that an answer arrived.
  if (!answer) return "";
  json body = json::parse(answer->body, nullptr, /*allow_exceptions=*/false);
  return body.is_object() ? body.value("msg", "") : "";
}

// A connection that sends its request in parts, as a slow client does.
class SlowClient {
 public:
  // A refused connection does not throw. It is kept in connected_, which the caller has to check
  // before sending.
  explicit SlowClient(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~SlowClient() { close(fd_); }

  bool connected() const { return connected_; }
  // MSG_NOSIGNAL turns a connection closed by the server into a failed send. Without it SIGPIPE
  // would end the whole test process. A send that takes just part of the text also counts as
  // failure.
  bool Send(const std::string& text) {
    return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // Everything until the server closes the connection.
  std::string ReadToEnd() {
    // The 30 seconds apply to each recv, not to the whole answer. A timeout ends the loop like a
    // close does, and what arrived until then is returned.
    timeval limit{30, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = recv(fd_, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
    return answer;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// The run folder is shared by the suite, while settings_ and server_ belong to a single test. A
// test starts its server with StartServer, signs in or queries through the helpers, and ends the
// server before the next test uses the same folder and ports.
class LocalServers : public ::testing::Test {
 protected:
  // The folder is prepared once for the suite, so what a test changes in it, such as the ports in
  // application.yaml or an added role, is still there for the tests after it.
  static void SetUpTestSuite() { prepared_ = std::make_unique<PreparedRun>("local-servers"); }
  static void TearDownTestSuite() { prepared_.reset(); }

  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a folder
    // whose preparation failed.
    ASSERT_TRUE(prepared_->ok()) << prepared_->PrepareLog();
    // Read again for each test, because an earlier one may have rewritten application.yaml.
    settings_ = prepared_->Settings();
  }

  static fs::path run() { return prepared_->run(); }
  static fs::path MysqlErrorLog() { return run() / "MySql/mysqld.err"; }

  // Starts the server and waits for its banner; false (with the console shown) otherwise.
  bool StartServer() {
    // A second call in one test replaces the ServerProcess and with it the console text collected
    // so far. Let the former server exit and read its console before calling this again.
    server_ = std::make_unique<ServerProcess>(run());
    server_->Start();
    bool serving = server_->WaitServing(90s);
    EXPECT_TRUE(serving) << server_->Console();
    return serving;
  }
  // SIGTERM, then the exit status 0 and no child left.
  void StopServer() {
    // The children are listed before the signal, since they can no longer be found through the
    // server's pid once it has exited.
    std::vector<int> children = ChildrenOf(server_->pid());
    kill(server_->pid(), SIGTERM);
    auto status = server_->WaitExit(90s);
    // A fatal assertion in this helper leaves the helper alone; the calling test goes on.
    ASSERT_TRUE(status.has_value()) << server_->Console();
    EXPECT_EQ(*status, 0) << server_->Console();
    for (int child : children) EXPECT_TRUE(IsGone(child)) << child;
  }

  int ChildNamed(const std::string& program) const {
    return testing_support::ChildNamed(server_->pid(), program);
  }

  // Runs SQL as MariaDB's root through the running server's socket; the rows, one text a line.
  std::vector<std::string> RootQuery(const std::string& sql) const {
    // The same output file is overwritten by every query. The client's error text goes there too,
    // so a failing statement is shown in the test's message.
    fs::path out = prepared_->root() / "query.out";
    // The statement stands between double quotes in a shell command, so it must not contain a
    // double quote, and a dollar sign needs a backslash. -N drops the column names, which would
    // otherwise be the first row.
    std::string command = "mariadb --defaults-file=" + (run() / "MySql/root.cnf").string() +
                          " -S " + (run() / "MySql/mysqld.sock").string() + " -N -e \"" + sql +
                          "\" >" + out.string() + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(out);
    std::istringstream lines(ReadFile(out));
    std::vector<std::string> rows;
    // A statement without output gives an empty vector, which is what the tests compare with when
    // they expect no rows.
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    return rows;
  }

  // The accounts of mysql.user that sign in without a password (locked ones and roles cannot).
  std::vector<std::string> AccountsWithoutPassword() const {
    // Most accounts have no account_locked entry, so JSON_VALUE gives NULL, and NULL NOT IN (...)
    // is not true. Without IFNULL such accounts would drop out of the result. The backslash in
    // front of $.account_locked keeps the shell from expanding it.
    return RootQuery(
        "SELECT CONCAT(u.User, '@', u.Host) FROM mysql.user u JOIN mysql.global_priv g"
        " ON g.User = u.User AND g.Host = u.Host"
        " WHERE u.Password = '' AND u.authentication_string = '' AND u.is_role = 'N'"
        " AND u.plugin IN ('', 'mysql_native_password', 'mysql_old_password')"
        " AND IFNULL(JSON_VALUE(g.Priv, '\\$.account_locked'), 'false') NOT IN ('1', 'true')");
  }

  // True when MariaDB lets root in over TCP without a password.
  bool RootSignsInWithoutPassword() const {
    // --no-defaults keeps an option file from supplying a password, and the numeric address makes
    // the client use TCP instead of the socket. A client that cannot connect also gives false, so
    // MariaDB has to be running when this is asked.
    std::string command = "mariadb --no-defaults -h 127.0.0.1 -P " +
                          std::to_string(settings_.mysql.port) +
                          " -uroot -e 'SELECT 1' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }

  // A new client per call means that no kept-alive connection links two requests. A failed
  // transfer gives an empty Result, which CodeOf reports as 0.
  httplib::Result GetInfo(const std::string& token) const {
    httplib::Client client("127.0.0.1", prepared_->http_port());
    client.set_read_timeout(30s);
    return client.Get("/api/getInfo", {{"Authorization", "Bearer " + token}});
  }

  // The token for the Authorization header; the tests take an empty one as a failed sign-in.
  std::string SignIn() const {
    httplib::Client client("127.0.0.1", prepared_->http_port());
    client.set_read_timeout(30s);
    return testing_support::SignInAdmin(client, settings_, prepared_->AdminPassword());
  }

  static inline std::unique_ptr<PreparedRun> prepared_;
  config::Config settings_;
  std::unique_ptr<ServerProcess> server_;
};

// Runs the server twice on one folder: first as prepared, then after a root account without a
// password has been put in and the preparation repeated. Both runs must end with no such account.
TEST_F(LocalServers, NoAccountSignsInWithoutAPasswordAndAnOlderFolderIsMended) {
  ASSERT_TRUE(StartServer());
  EXPECT_EQ(AccountsWithoutPassword(), std::vector<std::string>{});
  EXPECT_FALSE(RootSignsInWithoutPassword());

  // What the preparation used to leave behind.
  RootQuery(
      "CREATE USER 'root'@'127.0.0.1'; GRANT ALL ON *.* TO 'root'@'127.0.0.1' WITH GRANT OPTION");
  // The file is removed while the account without a password exists, so the repeated preparation
  // meets a folder that has the account and lacks the file.
  fs::remove(run() / "MySql/accounts-secured");
  ASSERT_EQ(AccountsWithoutPassword(), std::vector<std::string>{"root@127.0.0.1"});
  // The server and its MariaDB are stopped before PrepareAgain works on the same folder.
  StopServer();

  ASSERT_TRUE(prepared_->PrepareAgain()) << prepared_->PrepareLog();
  ASSERT_TRUE(StartServer());
  EXPECT_EQ(AccountsWithoutPassword(), std::vector<std::string>{});
  EXPECT_FALSE(RootSignsInWithoutPassword());
  // Mending must not go too far: signing in reads the database through the application's account,
  // so that account has to keep its rights and password.
  EXPECT_FALSE(SignIn().empty()) << "the application's own account still works";
  StopServer();
}

TEST_F(LocalServers, PortsChangedInApplicationYamlAloneAreTheOnesUsed) {
  std::string yaml = ReadFile(run() / "application.yaml");
  int mysql_port = FreePort(), redis_port = FreePort();
  for (auto [old_port, new_port] : {std::pair{settings_.mysql.port, int64_t{mysql_port}},
                                    std::pair{settings_.redis.port, int64_t{redis_port}}}) {
    std::string from = "  port: " + std::to_string(old_port) + "\n";
    // replace changes one place, so the old line must occur exactly once. The line break in the
    // pattern keeps port 3306 from matching a line with 33060.
    ASSERT_EQ(Count(yaml, from), 1u) << yaml;
    yaml.replace(yaml.find(from), from.size(), "  port: " + std::to_string(new_port) + "\n");
  }
  WriteFile(run() / "application.yaml", yaml);
  // SignIn and the other helpers work from settings_, so it has to follow the rewritten file. The
  // assertion below also shows that the edited text still loads.
  settings_ = prepared_->Settings();
  ASSERT_EQ(settings_.mysql.port, mysql_port);

  ASSERT_TRUE(StartServer());
  // The leading line break ties the match to the start of a line, so a longer option name ending
  // in "port" does not pass for it.
  EXPECT_NE(ReadFile(run() / "MySql/my.ini").find("\nport = " + std::to_string(mysql_port) + "\n"),
            std::string::npos);
  EXPECT_NE(ReadFile(run() / "Redis/redis.conf").find("port " + std::to_string(redis_port) + "\n"),
            std::string::npos);
  // The console text means "already in use": neither the old nor the new ports may be reported as
  // occupied.
  EXPECT_EQ(Count(server_->Console(), "已被占用"), 0u) << server_->Console();
  std::string token = SignIn();
  ASSERT_FALSE(token.empty()) << server_->Console();
  // The generated files alone do not prove that the application connects to the new ports. An
  // answered request with a fresh token does.
  EXPECT_EQ(CodeOf(GetInfo(token)), 200);
  StopServer();
}

TEST_F(LocalServers, AKilledMariadbIsStartedAgainAndTheSameTokenAnswers) {
  ASSERT_TRUE(StartServer());
  std::string token = SignIn();
  ASSERT_FALSE(token.empty()) << server_->Console();
  ASSERT_EQ(CodeOf(GetInfo(token)), 200);
  int mariadb = ChildNamed("mysqld");
  ASSERT_GT(mariadb, 0);

  // SIGKILL leaves MariaDB no chance to shut down, so the server sees an unexpected end of its
  // child.
  kill(mariadb, SIGKILL);
  // Going on before the process is gone could let the old MariaDB answer the next request with
  // 200.
  ASSERT_TRUE(WaitFor([&] { return IsGone(mariadb); }, 10s));
  // The outage is told as one, not as a signed-out or disabled user.
  auto first = GetInfo(token);
  // This request has to arrive before MariaDB is back. The console line checked further down puts
  // the restart 1 second after the end, so nothing slow may be added before it.
  EXPECT_EQ(CodeOf(first), 500) << (first ? first->body : "");
  EXPECT_EQ(MsgOf(first), "数据库暂时不可用，请稍后再试");
  // Requests while it is away fail alike; their log lines must not flood the console.
  std::vector<std::thread> requests;
  // The answers are ignored, as these requests are there for the log lines they cause. The threads
  // use token by reference and are joined before it goes out of scope.
  for (int i = 0; i < 8; ++i) requests.emplace_back([&] { GetInfo(token); });
  for (auto& request : requests) request.join();
  for (int i = 0; i < 20; ++i) {
    int code = CodeOf(GetInfo(token));
    // MariaDB may come back during the loop, so both codes are right. A 401 would mean that the
    // outage cost the user the session, and 0 that no answer came.
    EXPECT_TRUE(code == 500 || code == 200) << code;
  }

  // Two waits are needed: the new process exists some time before it accepts connections, so its
  // pid is taken first and the 200 awaited afterwards.
  ASSERT_TRUE(WaitFor([&] { return ChildNamed("mysqld") > 0; }, 20s)) << server_->Console();
  int restarted = ChildNamed("mysqld");
  EXPECT_TRUE(WaitFor([&] { return CodeOf(GetInfo(token)) == 200; }, 60s)) << server_->Console();
  std::string console = server_->Console();
  // The short text catches a second crash report of whatever wording, while the full line below
  // ties the one report to the killed pid and its signal.
  EXPECT_EQ(Count(console, "已意外结束"), 1u) << console;
  EXPECT_EQ(Count(console, "  [MySQL] 进程 " + std::to_string(mariadb) +
                               " 已意外结束：被信号 9（SIGKILL）终止，1 秒后重新启动\n"),
            1u)
      << console;
  // The opening bracket matters: the crash line also contains the words for "restart", but
  // followed by a line break, so it is not counted here.
  EXPECT_EQ(Count(console, "重新启动（"), 1u) << console;
  EXPECT_EQ(Count(console, "  [MySQL] 已重新启动（进程 " + std::to_string(restarted) + "）\n"), 1u)
      << console;
  // The text is built for a count of 1 and cut in front of that digit. What remains matches the
  // notice whatever number of repeats the server left out.
  std::string left_out = logging::RepeatsLeftOutText(1);
  left_out = left_out.substr(0, left_out.find('1'));
  EXPECT_GE(Count(console, left_out), 1u) << console;
  StopServer();
}

TEST_F(LocalServers, AStopLetsASlowRequestFinishAndMariadbShutDownCleanly) {
  ASSERT_TRUE(StartServer());
  std::string token = SignIn();
  ASSERT_FALSE(token.empty()) << server_->Console();
  // The pid sets this role apart from those already in the table, so the count at the end can be
  // compared with exactly 1.
  const std::string role = "stop-" + std::to_string(getpid());
  const std::string body =
      json{{"roleName", role}, {"roleSort", 3}, {"status", "0"}, {"menuIds", json::array()}}.dump();
  SlowClient slow(prepared_->http_port());
  ASSERT_TRUE(slow.connected());
  // Content-Length announces the whole body but just its first 10 bytes follow, so the server is
  // still waiting for the rest when the signal arrives.
  ASSERT_TRUE(
      slow.Send("POST /api/system/role HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: "
                "Bearer " +
                token + "\r\nContent-Type: application/json\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 10)));
  // MariaDB appends to its error log, so the size before the signal marks where the text about
  // this stop begins.
  size_t log_before = ReadFile(MysqlErrorLog()).size();

  kill(server_->pid(), SIGTERM);
  ASSERT_TRUE(
      WaitFor([&] { return server_->Console().find("收到停止信号") != std::string::npos; }, 10s));
  httplib::Client newcomer("127.0.0.1", prepared_->http_port());
  // An empty Result is false, so the wait ends once a new connection gets no answer, while the
  // slow one stays open.
  EXPECT_TRUE(WaitFor([&] { return !newcomer.Get("/"); }, 5s)) << "no connection accepted";
  // The pause leaves the request unfinished for a while after new connections are refused. A
  // server that did not wait for it would have dropped the connection by the time the rest is
  // sent.
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(slow.Send(body.substr(10)));
  std::string answer = slow.ReadToEnd();
  // rfind with position 0 tests the start of the text alone, so the status line must come first.
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
  EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << answer;
  EXPECT_NE(answer.find("\"code\":200"), std::string::npos) << answer;

  // StopServer is not used here, because the signal was already sent above and must not be sent
  // twice.
  auto status = server_->WaitExit(90s);
  ASSERT_TRUE(status.has_value()) << server_->Console();
  EXPECT_EQ(*status, 0);
  std::string stop_log = ReadFile(MysqlErrorLog()).substr(log_before);
  EXPECT_NE(stop_log.find("Normal shutdown"), std::string::npos) << stop_log;
  EXPECT_NE(stop_log.find(": Shutdown complete"), std::string::npos) << stop_log;
  EXPECT_NE(server_->Console().find("  [MySQL] 进程 "), std::string::npos);
  // The console text means "ended by force": MariaDB has to leave by itself, without being killed
  // after a timeout.
  EXPECT_EQ(server_->Console().find("强制结束"), std::string::npos) << server_->Console();

  size_t start_before = ReadFile(MysqlErrorLog()).size();
  ASSERT_TRUE(StartServer());
  std::string start_log = ReadFile(MysqlErrorLog()).substr(start_before);
  EXPECT_NE(start_log.find("ready for connections"), std::string::npos) << start_log;
  // InnoDB reports crash recovery at the start after an unclean end, so its absence confirms from
  // the data files what the stop log said.
  EXPECT_EQ(start_log.find("crash recovery"), std::string::npos) << start_log;
  // Asked after the restart, so the role counts only if it reached the disk before MariaDB went
  // down.
  std::vector<std::string> stored = RootQuery("SELECT COUNT(*) FROM " + settings_.mysql.database +
                                              ".sys_role WHERE role_name = '" + role + "'");
  EXPECT_EQ(stored, std::vector<std::string>{"1"}) << "the request answered during the stop";
  StopServer();
}

}  // namespace
