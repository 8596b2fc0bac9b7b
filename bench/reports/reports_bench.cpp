// Report list routes against their bare SQL, run by hand through run.sh.
//
// Over the servers named by ZDHT_TEST_SERVERS: seeds 100 000 contracts, 300 000 payment records
// and 100 000 rows in each other linked table (once per database), starts the whole API
// in-process, then for each report measures the first page of its list route (one request per
// iteration, keep-alive) and the same count and page statements sent straight to the pool, in
// turn from each of CONNECTIONS threads at once. Prints p50 and p90 of both and their ratio.

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/service/chart/contract_remind_service.h"
#include "app/service/chart/detail_info_service.h"
#include "app/service/chart/payment_sum_service.h"
#include "framework/dal/gorm.h"
#include "support/api_test_support.h"
#include "support/test_env.h"

namespace {

// Pairs each report's list route with the statements behind it and times the two under the same
// load. Reports returns the pairs as closures over request objects that live as long as the
// process; main builds the SQL from them once per report and gives MeasureSideBySide one callback
// for the HTTP call and one for the bare statements. Signing in must come first, since it starts
// the API and opens the pool that Seed, Count and the bare calls use. Seed must finish before
// measuring, so that the reports run over the full tables.
constexpr int kContracts = 100000;
constexpr int kPayments = 300000;

// Ends the process at the first error, so a later seeding statement can rely on the earlier ones
// having succeeded.
void Exec(const std::string& sql) {
  auto done = dal::GormDb()->Exec(sql, {});
  if (!done.ok()) {
    std::fprintf(stderr, "%s\n%s\n", sql.c_str(), done.error().c_str());
    std::exit(1);
  }
}

// A failed query gives 0, the same as an empty table. The table name goes into the SQL as it is,
// so pass only fixed names.
int64_t Count(const std::string& table) {
  auto n = dal::SelectInt(*dal::GormDb(), "SELECT COUNT(*) FROM " + table, {});
  return n.ok() ? *n : 0;
}

// Rows numbered 1..n from a recursive sequence.
std::string Numbers(int n) {
  // The recursion adds 1 while n is below the limit, so Numbers(3) gives 1, 2, 3. The text ends in
  // a space because the caller appends its SELECT directly.
  return "WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < " +
         std::to_string(n) + ") ";
}

void Seed() {
  // With kContracts rows in place the inserts below are skipped, so a second run on the same
  // database adds nothing.
  if (Count("contract") >= kContracts) return;
  std::fprintf(stderr, "seeding...\n");
  Exec("SET SESSION max_recursive_iterations = 1000000");
  // Every value comes from n, so the data is the same apart from dates, which count from the day
  // of seeding. For n = 1 the amount is 100.5, the start 1824 days ago and the end 1699 days ago.
  // End dates run from 1700 days back to 1949 days ahead with 27 or 28 contracts on each, so there
  // are contracts ending on both sides of today.
  Exec(
      "INSERT INTO contract (htbh, htmc, htfl, sfklx, htje, money_type, jsfs, htzt, ssxm, "
      "htjf, htyf, ywy, htsfgd, start_date, end_date, htqdrq) " +
      Numbers(kContracts) +
      "SELECT CONCAT('BH-', LPAD(n, 6, '0')), CONCAT('合同', n), ELT(1 + n % 4, '工程', "
      "'服务', '采购', '租赁'), IF(n % 2, '收款', '付款'), (n % 997) * 100 + 0.5, '人民币', "
      "'转账', '执行中', CONCAT('项目', n % 50), CONCAT('甲方', n % 300), CONCAT('乙方', n % "
      "700), CONCAT('业务员', n % 40), n % 3 = 0, DATE_ADD(CURDATE(), INTERVAL (n % 3650) - 1825 "
      "DAY), DATE_ADD(CURDATE(), INTERVAL (n % 3650) - 1700 DAY), DATE_ADD(CURDATE(), INTERVAL "
      "-(n % 900) DAY) FROM seq");
  // The modulo spreads payments evenly: n = 1, 100001 and 200001 all belong to BH-000001, which
  // makes three per contract.
  Exec("INSERT INTO payment_history (htbh, sfbh, jsfs, fpje, sjje, sfrq, remarks, lrr, lrrq) " +
       Numbers(kPayments) + "SELECT CONCAT('BH-', LPAD(1 + (n - 1) % " +
       std::to_string(kContracts) +
       ", 6, '0')), CONCAT('SF-', n), '转账', (n % 50) * 10, (n % 70) * 10 + 0.25, "
       "DATE_ADD(CURDATE(), INTERVAL -(n % 700) DAY), '', '张三', CURDATE() FROM seq");
  // Must build the number exactly as the contract insert does, or the linked rows would point to
  // no contract. LPAD also cuts longer numbers to six characters, so kContracts has to stay below
  // 1 000 000.
  const std::string each_contract = "CONCAT('BH-', LPAD(n, 6, '0'))";
  Exec("INSERT INTO contract_execution (htbh, zxrq, zxjd, zrr, htzxqksm) " + Numbers(kContracts) +
       "SELECT " + each_contract + ", CURDATE(), '50%', '李四', '' FROM seq");
  Exec("INSERT INTO contract_amendment (htbh, bgbh, bgxm, bgrq) " + Numbers(kContracts) +
       "SELECT " + each_contract + ", CONCAT('BG-', n), '金额', CURDATE() FROM seq");
  Exec("INSERT INTO contract_breach (htbh, wybh, wyje, wyksrq) " + Numbers(kContracts) + "SELECT " +
       each_contract + ", CONCAT('WY-', n), n % 100, CURDATE() FROM seq");
  Exec("INSERT INTO contract_claim (htbh, spbh, spje, sprq) " + Numbers(kContracts) + "SELECT " +
       each_contract + ", CONCAT('SP-', n), n % 100, CURDATE() FROM seq");
  // Refreshes the table statistics after the bulk inserts, so that the optimizer does not choose
  // its plans from outdated row counts.
  Exec(
      "ANALYZE TABLE contract, payment_history, contract_execution, contract_amendment, "
      "contract_breach, contract_claim");
}

struct Percentiles {
  double p50 = 0, p90 = 0;
};

// From `threads` threads at once, `per_thread` times each (after two warm-up rounds): one call
// of `route`, then one of `bare`, so that both see the same load. Gives the latency percentiles
// of each in milliseconds.
std::pair<Percentiles, Percentiles> MeasureSideBySide(int threads, int per_thread,
                                                      const std::function<void(int)>& route,
                                                      const std::function<void(int)>& bare) {
  // One inner vector per thread, created before the threads start: each worker appends only to its
  // own, so no lock is needed.
  std::vector<std::vector<double>> route_ms(threads), bare_ms(threads);
  auto timed = [](const std::function<void(int)>& call, int t) {
    auto start = std::chrono::steady_clock::now();
    call(t);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
  };
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    // t is captured by value because the loop goes on changing it. The other captures are
    // references, which stay valid because the workers are joined before this function returns.
    workers.emplace_back([&, t] {
      // The warm-up calls are not timed, but they run the same callbacks, so a failure in them
      // still counts in main.
      for (int i = 0; i < 2; ++i) route(t), bare(t);
      for (int i = 0; i < per_thread; ++i) {
        route_ms[t].push_back(timed(route, t));
        bare_ms[t].push_back(timed(bare, t));
      }
    });
  }
  for (auto& w : workers) w.join();
  auto percentiles = [](const std::vector<std::vector<double>>& samples) {
    // Samples of all threads are merged before sorting, so the percentiles cover all timed calls
    // rather than averaging per-thread figures.
    std::vector<double> all;
    for (const auto& s : samples) all.insert(all.end(), s.begin(), s.end());
    std::sort(all.begin(), all.end());
    // With 16 threads and 20 calls there are 320 samples, and the results are those at index 160
    // and 288. There must be at least one sample, so both arguments of the program have to be 1 or
    // more.
    return Percentiles{all[all.size() / 2], all[all.size() * 9 / 10]};
  };
  return {percentiles(route_ms), percentiles(bare_ms)};
}

struct Report {
  std::string name;   // the path word of the route
  std::string query;  // the list route's query string
  // The count and page statements the route runs.
  std::function<std::pair<std::string, dal::Args>()> count;
  std::function<std::pair<std::string, dal::Args>()> page;
};

// Takes the SQL and its arguments from the same query object, so that placeholders and values
// match.
template <class Query>
std::pair<std::string, dal::Args> CountOf(const Query& q) {
  return {q.CountSql(), q.Arguments()};
}

// Takes the query by value because it adds the sort order and limit to it. The order terms are
// applied in the sequence given.
template <class Query>
std::pair<std::string, dal::Args> PageOf(Query q, std::initializer_list<const char*> order) {
  for (const char* o : order) q.Order(o);
  // Has to equal pageSize in the report's query string, or the two sides would fetch different
  // amounts of data.
  q.Limit(10);
  return {q.SelectSql(), q.Arguments()};
}

// The request objects are static because the closures read them after this function has returned.
std::vector<Report> Reports() {
  static dto::PaymentInfoListRequest payment_info;
  static dto::ExecutionInfoListRequest execution_info;
  static dto::AmendmentInfoListRequest amendment_info;
  static dto::BreachInfoListRequest breach_info;
  static dto::ClaimInfoListRequest claim_info;
  static dto::PaymentSumListRequest payment_sum;
  static dto::PartnerSumListRequest partner_sum;
  static dto::SalespersonSumListRequest salesperson_sum;
  static dto::ContractRemindListRequest ending, expiring;
  // These values repeat remindType and remindDays from the query strings below; change both
  // together, or route and bare SQL would answer different questions.
  ending.remind_type = "ending";
  ending.remind_days = 30;
  expiring.remind_type = "expiring";
  expiring.remind_days = 30;
  dal::Executor& db = *dal::GormDb();
  // Makes the entry for services that offer BuildQuery(request). The service and the order text
  // are copied into the closures, while the request is held by reference and must therefore be one
  // of the static objects above.
  auto detail = [&](const char* name, auto service, const auto& request, const char* order) {
    return Report{name, "pageNum=1&pageSize=10",
                  [=, &request] { return CountOf(service.BuildQuery(request)); },
                  [=, &request] { return PageOf(service.BuildQuery(request), {order}); }};
  };
  // A local object, so the closures below capture it by value.
  service::ContractRemindService remind(db);
  return {
      detail("paymentInfo", service::PaymentInfoService(db), payment_info, "p.id"),
      detail("executionInfo", service::ExecutionInfoService(db), execution_info, "e.id"),
      detail("amendmentInfo", service::AmendmentInfoService(db), amendment_info, "a.id"),
      detail("breachInfo", service::BreachInfoService(db), breach_info, "b.id"),
      detail("claimInfo", service::ClaimInfoService(db), claim_info, "m.id"),
      {"paymentSum", "pageNum=1&pageSize=10",
       [&db] { return CountOf(service::PaymentSumService(db).BuildPaymentSumQuery(payment_sum)); },
       [&db] {
         return PageOf(service::PaymentSumService(db).BuildPaymentSumQuery(payment_sum),
                       {"p.htbh"});
       }},
      {"partnerSum", "pageNum=1&pageSize=10",
       [&db] { return CountOf(service::PartnerSumService(db).BuildPartnerSumQuery(partner_sum)); },
       [&db] {
         return PageOf(service::PartnerSumService(db).BuildPartnerSumQuery(partner_sum),
                       {"c.htjf, c.htyf"});
       }},
      {"salespersonSum", "pageNum=1&pageSize=10",
       [&db] {
         return CountOf(
             service::SalespersonSumService(db).BuildSalespersonSumQuery(salesperson_sum));
       },
       [&db] {
         return PageOf(service::SalespersonSumService(db).BuildSalespersonSumQuery(salesperson_sum),
                       {"COALESCE(c.ywy, '')"});
       }},
      {"contractRemind", "pageNum=1&pageSize=10&remindType=ending&remindDays=30",
       [remind] { return CountOf(remind.BuildContractRemindQuery(ending)); },
       [remind] {
         return PageOf(remind.BuildContractRemindQuery(ending), {"end_date", "id"});
       }},
      {"contractRemind", "pageNum=1&pageSize=10&remindType=expiring&remindDays=30",
       [remind] { return CountOf(remind.BuildExpiringContractQuery(expiring)); },
       [remind] {
         // Shares its route name with the entry before it; only remindType differs, so the bare
         // side has to use the other query builder.
         return PageOf(remind.BuildExpiringContractQuery(expiring), {"c.end_date", "c.id"});
       }},
  };
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : 16;
  const int per_thread = argc > 2 ? std::atoi(argv[2]) : 20;
  // The grouped reports materialise one row per contract; keep those temp tables in memory.
  if (auto set = testing_support::RunRootSql(
          "SET GLOBAL tmp_memory_table_size = 268435456, GLOBAL max_heap_table_size = 268435456");
      !set.ok()) {
    // Only a warning: the limits, 256 MiB each, influence speed and not results, so the run goes
    // on without them.
    std::fprintf(stderr, "%s\n", set.error().c_str());
  }
  testing_support::ApiClient admin;
  std::string token = admin.LoginAsAdmin();  // starts the API and opens the pool
  if (token.empty()) {
    std::fprintf(stderr, "signing in as the super user failed\n");
    return 1;
  }
  Seed();
  // Being set is enough, whatever the value. The connections and tables are ready at this point,
  // but nothing has been measured.
  if (std::getenv("BENCH_SEED_ONLY")) return 0;
  const int port = testing_support::ApiServer::Get().port();
  std::printf("%d threads, %d requests each; contracts %lld, payment records %lld\n", threads,
              per_thread, static_cast<long long>(Count("contract")),
              static_cast<long long>(Count("payment_history")));
  std::printf("%-32s %10s %10s %10s %10s %7s\n", "report", "route p50", "route p90", "sql p50",
              "sql p90", "ratio");
  // Compared with the whole name, so contractRemind selects both of its entries, and an unknown
  // name prints only the heading.
  const char* only = std::getenv("BENCH_REPORT");  // measure one report only
  for (const Report& report : Reports()) {
    if (only && report.name != only) continue;
    // Each thread gets its own client and thus its own kept-open connection; with a shared one the
    // threads would wait for each other and the times would include that.
    std::vector<std::unique_ptr<httplib::Client>> clients;
    for (int t = 0; t < threads; ++t) {
      clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", port));
      clients.back()->set_keep_alive(true);
      // Lets a slow report finish and be measured instead of ending as a failed call.
      clients.back()->set_read_timeout(120);
    }
    const std::string path = "/api/chart/" + report.name + "/list?" + report.query;
    const httplib::Headers headers = {{"Authorization", "Bearer " + token}};
    std::atomic<int> failures{0};
    // Built once before the threads start, so the bare time contains no query building. The
    // threads only read the two statements.
    auto count = report.count();
    auto page = report.page();
    auto [route, bare] = MeasureSideBySide(
        threads, per_thread,
        [&](int t) {
          auto answer = clients[t]->Get(path, headers);
          // The result is empty when the request itself fails, so that is tested first. The body
          // is checked as well because the API reports its own code there, apart from the HTTP
          // status.
          if (!answer || answer->status != 200 ||
              answer->body.find("\"code\":200") == std::string::npos)
            ++failures;
        },
        [&](int) {
          // Both statements run one after the other in a single timed call, so a bare sample is
          // the sum of count and page.
          if (!dal::GormDb()->Query(count.first, count.second).ok()) ++failures;
          if (!dal::GormDb()->Query(page.first, page.second).ok()) ++failures;
        });
    std::string label = report.name;
    // The two reminder entries have the same name, so the label takes the difference from the
    // query string.
    if (report.name == "contractRemind")
      label += report.query.find("expiring") != std::string::npos ? " (expiring)" : " (ending)";
    // The ratio compares medians: 30 ms for the route over 20 ms for the SQL prints 1.50x. Failed
    // calls stay in the timings, which is why the line is marked when there were some.
    std::printf("%-32s %8.2fms %8.2fms %8.2fms %8.2fms %6.2fx%s\n", label.c_str(), route.p50,
                route.p90, bare.p50, bare.p90, route.p50 / bare.p50, failures ? "  FAILURES" : "");
    // Shows each finished line at once even when the output goes to a pipe, where stdout is
    // normally buffered in blocks.
    std::fflush(stdout);
  }
  return 0;
}
