// The contract list under load, side by side with the same SQL run by a bare client.
//
// Over the servers named by ZDHT_TEST_SERVERS (run_list.sh starts them): seeds 10 000 contracts,
// measures the indexed filter, seeds up to 100 000 and measures pages of 10 and 100 rows with and
// without an indexed filter, at 16 and 64 connections. Each case runs twice in the same way: as
// GET /api/files/contract/list through the whole server (keep-alive HTTP clients), and as the
// two statements the list route sends (COUNT(*) and the page) prepared on plain libmariadb
// connections. Prints p50, p99 and requests/s per case and the ratio of the two p50s.
//
// The indexed filter is one signing day that holds 20 contracts however large the table grows,
// so its latency should stay flat from 10 000 to 100 000 rows.

#include <httplib.h>
#include <mysql.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/config.h"
#include "framework/dal/dal.h"
#include "framework/dal/gorm.h"
#include "support/api_test_support.h"
#include "support/test_env.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTargetDay = "2024-01-01";
constexpr int kTargetRows = 20;
constexpr double kWarmupSeconds = 0.5;

double SecondsEach() {
  const char* text = std::getenv("BENCH_SECONDS");
  return text ? std::atof(text) : 4.0;
}

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(1);
}

// Rows from..to-1, in multi-row inserts. The target day gets kTargetRows rows spread over the
// first 10 000; every other row lies on one of 2 000 other days.
void Seed(int64_t from, int64_t to) {
  constexpr int64_t kBatch = 1000;
  const char* states[] = {"执行中", "已完成", "已终止", "未开始", "暂停"};
  for (int64_t start = from; start < to; start += kBatch) {
    int64_t end = std::min(to, start + kBatch);
    std::string sql =
        "INSERT INTO contract (htbh, htmc, htzt, htje, htqdrq, htjf, htyf, zrr, remarks) VALUES ";
    dal::Args args;
    for (int64_t i = start; i < end; ++i) {
      sql += i == start ? "(?, ?, ?, ?, ?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?, ?, ?, ?, ?)";
      bool target = i < 10000 && i % (10000 / kTargetRows) == 7;
      int64_t day = i % 2000;
      char date[16];
      std::snprintf(
          date, sizeof date, "20%02lld-%02lld-%02lld", static_cast<long long>(10 + day / 300),
          static_cast<long long>(1 + day / 25 % 12), static_cast<long long>(1 + day % 25));
      std::string number = "BENCH-" + std::to_string(i);
      for (auto value : {dal::SqlValue(number), dal::SqlValue("合同名称 " + std::to_string(i)),
                         dal::SqlValue(std::string(states[i % 5])),
                         dal::SqlValue(std::to_string(i % 100000) + ".50"),
                         dal::SqlValue(std::string(target ? kTargetDay : date)),
                         dal::SqlValue("甲方单位 " + std::to_string(i % 700)),
                         dal::SqlValue("乙方单位 " + std::to_string(i % 900)),
                         dal::SqlValue("负责人" + std::to_string(i % 50)),
                         dal::SqlValue(std::string("备注：合同执行情况良好，按期付款。"))})
        args.push_back(value);
    }
    auto inserted = dal::GormDb()->Exec(sql, args);
    if (!inserted.ok()) Die("seed: " + inserted.error());
  }
}

struct Case {
  std::string label;
  int page_size;
  bool filtered;
};

// The list route's query string and the two statements it sends for the case.
std::string QueryOf(const Case& c) {
  std::string query = "/api/files/contract/list?pageNum=1&pageSize=" + std::to_string(c.page_size);
  if (c.filtered) query += std::string("&htqdrqBegin=") + kTargetDay + "&htqdrqEnd=" + kTargetDay;
  return query;
}
std::string WhereOf(const Case& c) {
  return c.filtered ? " WHERE (htqdrq >= ?) AND (htqdrq <= ?)" : "";
}

struct Result {
  std::vector<double> micros;
  double seconds = 0;
  int64_t errors = 0;
};

double Percentile(std::vector<double>& values, double p) {
  if (values.empty()) return 0;
  size_t index = static_cast<size_t>(p * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + index, values.end());
  return values[index];
}

// Runs one(worker) -> bool (false: an error) on `connections` threads for the set time; setup
// makes each thread's connection.
template <class Setup>
Result Drive(int connections, Setup setup) {
  std::atomic<bool> measuring{false}, stop{false};
  std::vector<Result> parts(connections);
  std::vector<std::thread> threads;
  for (int t = 0; t < connections; ++t) {
    threads.emplace_back([&, t] {
      auto one = setup();
      parts[t].micros.reserve(1 << 16);
      while (!stop.load()) {
        auto begin = Clock::now();
        bool ok = one();
        double micros = std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
        if (!measuring.load()) continue;
        if (ok) {
          parts[t].micros.push_back(micros);
        } else {
          ++parts[t].errors;
        }
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(kWarmupSeconds));
  measuring = true;
  auto begin = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(SecondsEach()));
  measuring = false;
  double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  stop = true;
  for (auto& thread : threads) thread.join();
  Result all;
  all.seconds = seconds;
  for (auto& part : parts) {
    all.micros.insert(all.micros.end(), part.micros.begin(), part.micros.end());
    all.errors += part.errors;
  }
  return all;
}

Result DriveHttp(const std::string& target, int connections, int port, const std::string& token) {
  return Drive(connections, [&] {
    auto client = std::make_shared<httplib::Client>("127.0.0.1", port);
    client->set_keep_alive(true);
    return [client, target, token] {
      auto answer = client->Get(target, {{"Authorization", "Bearer " + token}});
      return answer && answer->status == 200 && answer->body.rfind("{\"code\":200", 0) == 0;
    };
  });
}

// One plain connection with the two statements of the list route prepared.
class BareList {
 public:
  BareList(const config::Config& c, const Case& list_case) : case_(list_case) {
    mysql_ = mysql_init(nullptr);
    mysql_options(mysql_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(mysql_, c.mysql.host.c_str(), c.mysql.username.c_str(),
                            c.mysql.password.c_str(), c.mysql.database.c_str(),
                            static_cast<unsigned>(c.mysql.port), nullptr, 0))
      Die(std::string("bare connect: ") + mysql_error(mysql_));
    count_ = Prepare("SELECT COUNT(*) FROM contract" + WhereOf(case_));
    page_ = Prepare("SELECT * FROM contract" + WhereOf(case_) + " ORDER BY id ASC LIMIT " +
                    std::to_string(case_.page_size));
  }
  ~BareList() {
    mysql_stmt_close(count_);
    mysql_stmt_close(page_);
    mysql_close(mysql_);
  }

  bool Run() { return ReadAll(count_) && ReadAll(page_); }

 private:
  MYSQL_STMT* Prepare(const std::string& sql) {
    MYSQL_STMT* stmt = mysql_stmt_init(mysql_);
    if (mysql_stmt_prepare(stmt, sql.data(), sql.size()) != 0)
      Die(std::string("bare prepare: ") + mysql_stmt_error(stmt));
    return stmt;
  }

  // Result buffers of one statement, made once: every column read as text.
  struct Columns {
    std::vector<MYSQL_BIND> binds;
    std::vector<std::vector<char>> buffers;
    std::vector<unsigned long> lengths;
    std::vector<char> nulls;
  };

  static void MakeColumns(MYSQL_STMT* stmt, Columns& out) {
    MYSQL_RES* meta = mysql_stmt_result_metadata(stmt);
    unsigned count = mysql_num_fields(meta);
    mysql_free_result(meta);
    out.binds.assign(count, MYSQL_BIND{});
    out.buffers.assign(count, std::vector<char>(2048));
    out.lengths.assign(count, 0);
    out.nulls.assign(count, 0);
    for (unsigned i = 0; i < count; ++i) {
      out.binds[i].buffer_type = MYSQL_TYPE_STRING;
      out.binds[i].buffer = out.buffers[i].data();
      out.binds[i].buffer_length = out.buffers[i].size();
      out.binds[i].length = &out.lengths[i];
      out.binds[i].is_null = reinterpret_cast<my_bool*>(&out.nulls[i]);
    }
  }

  // Executes with the case's values bound and reads every row.
  bool ReadAll(MYSQL_STMT* stmt) {
    Columns& columns = stmt == count_ ? count_columns_ : page_columns_;
    if (columns.binds.empty()) MakeColumns(stmt, columns);
    MYSQL_BIND params[2] = {};
    unsigned long day_length = std::char_traits<char>::length(kTargetDay);
    for (MYSQL_BIND& param : params) {
      param.buffer_type = MYSQL_TYPE_STRING;
      param.buffer = const_cast<char*>(kTargetDay);
      param.buffer_length = day_length;
      param.length = &day_length;
    }
    if (case_.filtered && mysql_stmt_bind_param(stmt, params) != 0) return false;
    if (mysql_stmt_execute(stmt) != 0 || mysql_stmt_store_result(stmt) != 0) return false;
    if (mysql_stmt_bind_result(stmt, columns.binds.data()) != 0) return false;
    int status = 0;
    while ((status = mysql_stmt_fetch(stmt)) == 0 || status == MYSQL_DATA_TRUNCATED) {
    }
    mysql_stmt_free_result(stmt);
    return status == MYSQL_NO_DATA;
  }

  const Case& case_;
  MYSQL* mysql_ = nullptr;
  MYSQL_STMT* count_ = nullptr;
  MYSQL_STMT* page_ = nullptr;
  Columns count_columns_;
  Columns page_columns_;
};

Result DriveBare(const Case& c, int connections) {
  const config::Config& settings = testing_support::TestEnv::Get().config();
  return Drive(connections, [&] {
    auto bare = std::make_shared<BareList>(settings, c);
    return [bare] { return bare->Run(); };
  });
}

void Report(const std::string& rows, const Case& c, int connections, Result http, Result bare) {
  double http_p50 = Percentile(http.micros, 0.5), bare_p50 = Percentile(bare.micros, 0.5);
  std::printf("%-8s %-24s %4d | %9.0f %9.0f %8.0f | %9.0f %9.0f %8.0f | %5.2fx | %lld/%lld\n",
              rows.c_str(), c.label.c_str(), connections, http_p50, Percentile(http.micros, 0.99),
              static_cast<double>(http.micros.size()) / http.seconds, bare_p50,
              Percentile(bare.micros, 0.99), static_cast<double>(bare.micros.size()) / bare.seconds,
              bare_p50 > 0 ? http_p50 / bare_p50 : 0.0, static_cast<long long>(http.errors),
              static_cast<long long>(bare.errors));
  std::fflush(stdout);
}

void Measure(const std::string& rows, const std::vector<Case>& cases, int port,
             const std::string& token) {
  for (const Case& c : cases) {
    for (int connections : {16, 64}) {
      Result http = DriveHttp(QueryOf(c), connections, port, token);
      Result bare = DriveBare(c, connections);
      Report(rows, c, connections, std::move(http), std::move(bare));
    }
  }
}

// The server's own cost without the list: GET /api/getInfo (the sign-in check and the user's
// record) at the same connection counts.
void MeasureControl(int port, const std::string& token) {
  for (int connections : {16, 64}) {
    Result http = DriveHttp("/api/getInfo", connections, port, token);
    std::printf("%-8s %-24s %4d | %9.0f %9.0f %8.0f |\n", "-", "control: GET /getInfo", connections,
                Percentile(http.micros, 0.5), Percentile(http.micros, 0.99),
                static_cast<double>(http.micros.size()) / http.seconds);
    std::fflush(stdout);
  }
}

// The pool of the production template (maxOpenConns 100, maxIdleConns 10) in place of the
// tests' smaller one; BENCH_IDLE_CONNS sets another idle bound.
int64_t IdleConns() {
  const char* text = std::getenv("BENCH_IDLE_CONNS");
  return text ? std::atoll(text) : 10;
}

void OpenProductionPool() {
  dal::GormOptions options =
      *dal::DalConfigFromSettings(testing_support::TestEnv::Get().config()).gorm;
  options.max_open_conns = 100;
  options.max_idle_conns = IdleConns();
  auto db = dal::Gorm::Open(options);
  if (!db.ok()) Die("open pool: " + db.error());
  dal::SetGormDb(std::move(*db));
}

}  // namespace

int main() {
  // The pool is replaced before anything (the server, the sign-in log writer) holds the first.
  testing_support::InitForTests();
  OpenProductionPool();
  testing_support::ApiClient admin;
  std::string token = admin.LoginAsAdmin();
  if (token.empty()) Die("signing in as the super user failed");
  int port = testing_support::ApiServer::Get().port();

  const std::vector<Case> indexed = {{"day filter, page 10", 10, true},
                                     {"day filter, page 100", 100, true}};
  const std::vector<Case> all = {{"no filter, page 10", 10, false},
                                 {"no filter, page 100", 100, false},
                                 indexed[0],
                                 indexed[1]};
  std::printf(
      "latency in microseconds; HTTP: the list route through the server, bare: the same "
      "two statements on plain connections; %.1f s per run; server pool 100 open, %lld idle\n",
      SecondsEach(), static_cast<long long>(IdleConns()));
  std::printf("%-8s %-24s %4s | %9s %9s %8s | %9s %9s %8s | %6s | errors\n", "rows", "case", "conn",
              "http p50", "http p99", "req/s", "bare p50", "bare p99", "req/s", "ratio");
  MeasureControl(port, token);
  Seed(0, 10000);
  Measure("10000", indexed, port, token);
  Seed(10000, 100000);
  Measure("100000", all, port, token);
  return 0;
}
