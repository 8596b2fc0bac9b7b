// The floor under the server's CPU per request: the data-store round trips of a measured route
// made by a bare client, with nothing else around them. Over the servers named by
// ZDHT_TEST_SERVERS (run_cpu.sh runs it after the server's routes, on the same seeded data),
// 64 threads each hold one libmariadb connection with the route's statements prepared and one
// hiredis connection, and repeat the route's work for a few seconds:
//   getInfo: the sign-in record from Redis, the user row, the user's enabled roles;
//   contract page: the sign-in record, the user row, the count and a page of 100 contracts.
// Prints, per route, the client's CPU per request and MariaDB's (pid DB_PID) and their ratio: a
// server built on these two client libraries cannot go below it.

#include <hiredis/hiredis.h>
#include <mysql.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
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

void Measure(const config::Config& c, const Route& route, long db_pid, double seconds) {
  std::atomic<bool> go{false}, stop{false};
  std::atomic<long long> done{0}, failed{0};
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      MYSQL* mysql = ConnectMysql(c);
      redisContext* redis = ConnectRedis(c);
      {
        std::vector<std::unique_ptr<Statement>> statements;
        for (const auto& sql : route.statements)
          statements.push_back(std::make_unique<Statement>(mysql, sql));
        ++ready;
        while (!go) std::this_thread::yield();
        long long mine = 0, bad = 0;
        while (!stop) {
          auto* reply = static_cast<redisReply*>(redisCommand(redis, "GET %s", kTokenKey));
          bool ok = reply != nullptr && reply->type == REDIS_REPLY_STRING;
          if (reply) freeReplyObject(reply);
          for (auto& statement : statements) ok = statement->Run() && ok;
          ok ? ++mine : ++bad;
        }
        done += mine;
        failed += bad;
      }
      redisFree(redis);
      mysql_close(mysql);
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

}  // namespace

int main(int argc, char** argv) {
  const char* db_pid = std::getenv("DB_PID");
  if (db_pid == nullptr) Die("DB_PID names the MariaDB process");
  double seconds = argc > 1 ? std::atof(argv[1]) : 8;
  const config::Config& c = testing_support::TestEnv::Get().config();
  redisContext* redis = ConnectRedis(c);
  // A record of the size the sign-in keeps.
  std::string record(420, 'x');
  auto* reply = static_cast<redisReply*>(
      redisCommand(redis, "SET %s %b", kTokenKey, record.data(), record.size()));
  if (reply == nullptr || reply->type == REDIS_REPLY_ERROR) Die("redis SET failed");
  freeReplyObject(reply);
  redisFree(redis);
  for (const Route& route : kRoutes) Measure(c, route, std::atol(db_pid), seconds);
}
