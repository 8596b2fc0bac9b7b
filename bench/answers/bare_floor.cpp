// The floor under the server's CPU per request: the data-store round trips of a measured route
// made by a bare client, with nothing else around them. Over the servers named by
// ZDHT_TEST_SERVERS (run_cpu.sh runs it after the server's routes, on the same seeded data),
// 64 threads each hold one libmariadb connection with the route's statements prepared and one
// hiredis connection, and repeat the route's work for a few seconds:
//   getInfo: the sign-in record from Redis, the user row, the user's enabled roles;
//   contract page: the sign-in record, the user row, the count and a page of 100 contracts.
// Prints, per route, the client's CPU per request and MariaDB's (pid DB_PID) and their ratio: a
// server built on these two client libraries cannot go below it.
//
// With "--serve ROUTE PORT TARGET TOKEN [STORE_CONNECTIONS]" it is instead the bare HTTP server
// of one route: it takes the API's answer to GET TARGET (on PORT, signed in with TOKEN) once, then
// answers every request with those bytes after making the route's round trips (ServeBare), each
// connection with its own store connections, or all of them sharing STORE_CONNECTIONS as the API
// shares its bounded pool. Measured under the same wrk load as the API, it is the floor with the
// HTTP exchange in it, which the API cannot avoid either.

#include <arpa/inet.h>
#include <hiredis/hiredis.h>
#include <mysql.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config/config.h"
#include "support/test_env.h"

namespace {

constexpr int kThreads = 64;
constexpr const char* kTokenKey = "login_tokens:bare-floor";

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

struct Route {
  const char* name;
  std::vector<std::string> statements;  // each bound with the user id 1 when it has a "?"
};

const Route kRoutes[] = {
    {"getInfo",
     {"SELECT user_id, user_name, nick_name, email, phonenumber, sex, avatar, password, "
      "login_ip, login_date, status, create_time, remark FROM sys_user WHERE user_id = ? LIMIT 1",
      "SELECT r.role_id, r.role_name, r.role_sort, r.menu_check_strictly, r.status, r.remark, "
      "r.create_time FROM sys_role r INNER JOIN sys_user_role ur ON ur.role_id = r.role_id "
      "WHERE ur.user_id = ? AND r.status = '0'"}},
    {"contract page of 100",
     {"SELECT user_id, user_name, nick_name, email, phonenumber, sex, avatar, password, "
      "login_ip, login_date, status, create_time, remark FROM sys_user WHERE user_id = ? LIMIT 1",
      "SELECT COUNT(*) FROM contract",
      "SELECT * FROM contract ORDER BY id ASC LIMIT 100 OFFSET 0"}},
};

// One statement with its result buffers, every column read as text.
class Statement {
 public:
  Statement(MYSQL* mysql, const std::string& sql) : stmt_(mysql_stmt_init(mysql)) {
    if (mysql_stmt_prepare(stmt_, sql.data(), sql.size()) != 0)
      Die(std::string("prepare: ") + mysql_stmt_error(stmt_));
    has_param_ = mysql_stmt_param_count(stmt_) > 0;
    MYSQL_RES* meta = mysql_stmt_result_metadata(stmt_);
    unsigned count = mysql_num_fields(meta);
    mysql_free_result(meta);
    binds_.assign(count, MYSQL_BIND{});
    buffers_.assign(count, std::vector<char>(2048));
    lengths_.assign(count, 0);
    nulls_.assign(count, 0);
    for (unsigned i = 0; i < count; ++i) {
      binds_[i].buffer_type = MYSQL_TYPE_STRING;
      binds_[i].buffer = buffers_[i].data();
      binds_[i].buffer_length = buffers_[i].size();
      binds_[i].length = &lengths_[i];
      binds_[i].is_null = reinterpret_cast<my_bool*>(&nulls_[i]);
    }
  }
  ~Statement() { mysql_stmt_close(stmt_); }

  bool Run() {
    long long user_id = 1;
    MYSQL_BIND param{};
    param.buffer_type = MYSQL_TYPE_LONGLONG;
    param.buffer = &user_id;
    if (has_param_ && mysql_stmt_bind_param(stmt_, &param) != 0) return false;
    if (mysql_stmt_execute(stmt_) != 0 || mysql_stmt_store_result(stmt_) != 0) return false;
    if (mysql_stmt_bind_result(stmt_, binds_.data()) != 0) return false;
    int status = 0;
    while ((status = mysql_stmt_fetch(stmt_)) == 0 || status == MYSQL_DATA_TRUNCATED) {
    }
    mysql_stmt_free_result(stmt_);
    return status == MYSQL_NO_DATA;
  }

 private:
  MYSQL_STMT* stmt_;
  bool has_param_ = false;
  std::vector<MYSQL_BIND> binds_;
  std::vector<std::vector<char>> buffers_;
  std::vector<unsigned long> lengths_;
  std::vector<char> nulls_;
};

redisContext* ConnectRedis(const config::Config& c) {
  redisContext* redis = redisConnect(c.redis.host.c_str(), static_cast<int>(c.redis.port));
  if (redis == nullptr || redis->err) Die("redis connect failed");
  if (!c.redis.password.empty()) {
    auto* reply =
        static_cast<redisReply*>(redisCommand(redis, "AUTH %s", c.redis.password.c_str()));
    if (reply == nullptr || reply->type == REDIS_REPLY_ERROR) Die("redis AUTH failed");
    freeReplyObject(reply);
  }
  return redis;
}

MYSQL* ConnectMysql(const config::Config& c) {
  MYSQL* mysql = mysql_init(nullptr);
  mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  if (!mysql_real_connect(mysql, c.mysql.host.c_str(), c.mysql.username.c_str(),
                          c.mysql.password.c_str(), c.mysql.database.c_str(),
                          static_cast<unsigned>(c.mysql.port), nullptr, 0))
    Die(std::string("connect: ") + mysql_error(mysql));
  return mysql;
}

double ProcessCpuSeconds(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int i = 1; i <= 15 && stat >> field; ++i) {
    if (i == 14) user = std::stoull(field);
    if (i == 15) system = std::stoull(field);
  }
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double OwnCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One thread's clients: a MariaDB connection with the route's statements prepared and a Redis
// connection; Run makes the route's round trips once.
class RouteClient {
 public:
  RouteClient(const config::Config& c, const Route& route)
      : mysql_(ConnectMysql(c)), redis_(ConnectRedis(c)) {
    for (const auto& sql : route.statements)
      statements_.push_back(std::make_unique<Statement>(mysql_, sql));
  }
  ~RouteClient() {
    statements_.clear();
    redisFree(redis_);
    mysql_close(mysql_);
  }
  RouteClient(const RouteClient&) = delete;
  RouteClient& operator=(const RouteClient&) = delete;

  bool Run() {
    auto* reply = static_cast<redisReply*>(redisCommand(redis_, "GET %s", kTokenKey));
    bool ok = reply != nullptr && reply->type == REDIS_REPLY_STRING;
    if (reply) freeReplyObject(reply);
    for (auto& statement : statements_) ok = statement->Run() && ok;
    return ok;
  }

 private:
  MYSQL* mysql_;
  redisContext* redis_;
  std::vector<std::unique_ptr<Statement>> statements_;
};

void Measure(const config::Config& c, const Route& route, long db_pid, double seconds) {
  std::atomic<bool> go{false}, stop{false};
  std::atomic<long long> done{0}, failed{0};
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      RouteClient client(c, route);
      ++ready;
      while (!go) std::this_thread::yield();
      long long mine = 0, bad = 0;
      while (!stop) client.Run() ? ++mine : ++bad;
      done += mine;
      failed += bad;
    });
  }
  while (ready < kThreads) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  double own0 = OwnCpuSeconds(), db0 = ProcessCpuSeconds(db_pid);
  auto start = std::chrono::steady_clock::now();
  go = true;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& thread : threads) thread.join();
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double own = OwnCpuSeconds() - own0, db = ProcessCpuSeconds(db_pid) - db0;
  double n = static_cast<double>(done.load());
  std::printf(
      "bare floor, %-22s req/s %.0f failed %lld | CPU ms/request: client %.3f, "
      "database %.3f | client/database %.2f\n",
      route.name, n / elapsed, failed.load(), own * 1000 / n, db * 1000 / n, own / db);
}

void SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Die(std::string("send: ") + std::strerror(errno));
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// The server's whole answer (head and body, as sent on a kept-alive connection) to one GET.
std::string FetchAnswer(int port, const std::string& target, const std::string& token) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    Die("cannot reach the server");
  SendAll(fd, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
                  "\r\n\r\n");
  std::string answer;
  size_t head_end = std::string::npos, length = 0;
  char chunk[16384];
  while (head_end == std::string::npos || answer.size() < head_end + length) {
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) Die("the server's answer was cut short");
    answer.append(chunk, static_cast<size_t>(n));
    if (head_end != std::string::npos) continue;
    head_end = answer.find("\r\n\r\n");
    if (head_end == std::string::npos) continue;
    head_end += 4;
    const size_t field = answer.find("Content-Length: ");
    if (field == std::string::npos || field > head_end) Die("the answer has no Content-Length");
    length = std::strtoul(answer.c_str() + field + 16, nullptr, 10);
  }
  ::close(fd);
  return answer;
}

// The bare server: a listening socket on a free loopback port, printed as "port=N", and a thread
// per connection (kThreads of them, connected to the stores beforehand), each reading a request
// head, making the route's round trips and sending the server's own answer bytes. No parsing,
// routing, sign-in check or JSON: what is left is the HTTP exchange itself and the round trips.
// The route's clients shared by the connection threads, as the API shares its store
// connections among its handlers: a thread takes one for the round trips and gives it back.
class ClientPool {
 public:
  ClientPool(const config::Config& c, const Route& route, int size) {
    for (int i = 0; i < size; ++i) idle_.push_back(std::make_unique<RouteClient>(c, route));
  }
  bool Run() {
    std::unique_ptr<RouteClient> client;
    {
      std::unique_lock lock(mutex_);
      returned_.wait(lock, [&] { return !idle_.empty(); });
      client = std::move(idle_.back());
      idle_.pop_back();
    }
    const bool ok = client->Run();
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(client));
    returned_.notify_one();
    return ok;
  }

 private:
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<RouteClient>> idle_;
};

[[noreturn]] void ServeBare(const config::Config& c, const Route& route, const std::string& answer,
                            int store_connections) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 1024) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    Die("cannot listen");
  std::mutex mutex;
  std::condition_variable accepted;
  std::deque<int> connections;
  std::atomic<int> ready{0};
  std::optional<ClientPool> shared;
  if (store_connections > 0) shared.emplace(c, route, store_connections);
  for (int t = 0; t < kThreads; ++t) {
    std::thread([&] {
      std::optional<RouteClient> own;
      if (!shared) own.emplace(c, route);
      ++ready;
      while (true) {
        int fd;
        {
          std::unique_lock lock(mutex);
          accepted.wait(lock, [&] { return !connections.empty(); });
          fd = connections.front();
          connections.pop_front();
        }
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        char request[8192];
        size_t have = 0;
        while (true) {
          const std::string_view read(request, have);
          const size_t end = read.find("\r\n\r\n");
          if (end == std::string_view::npos) {
            if (have == sizeof request) break;
            ssize_t n = ::recv(fd, request + have, sizeof request - have, 0);
            if (n <= 0) break;
            have += static_cast<size_t>(n);
            continue;
          }
          have -= end + 4;
          std::memmove(request, request + end + 4, have);
          if (!(shared ? shared->Run() : own->Run())) Die("a round trip failed");
          SendAll(fd, answer);
        }
        ::close(fd);
      }
    }).detach();
  }
  while (ready < kThreads) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::printf("port=%d\n", ntohs(address.sin_port));
  std::fflush(stdout);
  while (true) {
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    std::lock_guard lock(mutex);
    connections.push_back(fd);
    accepted.notify_one();
  }
}

const Route& RouteNamed(const std::string& name) {
  for (const Route& route : kRoutes)
    if (name == route.name) return route;
  Die("no route named " + name);
}

void KeepSignInRecord(const config::Config& c) {
  redisContext* redis = ConnectRedis(c);
  // A record of the size the sign-in keeps.
  std::string record(420, 'x');
  auto* reply = static_cast<redisReply*>(
      redisCommand(redis, "SET %s %b", kTokenKey, record.data(), record.size()));
  if (reply == nullptr || reply->type == REDIS_REPLY_ERROR) Die("redis SET failed");
  freeReplyObject(reply);
  redisFree(redis);
}

}  // namespace

int main(int argc, char** argv) {
  const config::Config& c = testing_support::TestEnv::Get().config();
  KeepSignInRecord(c);
  if ((argc == 6 || argc == 7) && std::string(argv[1]) == "--serve") {
    ServeBare(c, RouteNamed(argv[2]), FetchAnswer(std::atoi(argv[3]), argv[4], argv[5]),
              argc == 7 ? std::atoi(argv[6]) : 0);
  }
  const char* db_pid = std::getenv("DB_PID");
  if (db_pid == nullptr) Die("DB_PID names the MariaDB process");
  double seconds = argc > 1 ? std::atof(argv[1]) : 8;
  for (const Route& route : kRoutes) Measure(c, route, std::atol(db_pid), seconds);
}
