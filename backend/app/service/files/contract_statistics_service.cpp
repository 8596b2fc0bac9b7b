/*
 * Reads contract figures with aggregate SQL and shapes them for the statistics, dashboard and
 * chart answers. Statistics and charts start from ContractService's filter builder, so they match
 * the same contracts as the list. The dashboard takes its totals from the statistics of an empty
 * request, adds urgent items and risk figures from fixed statements, then scores and sorts.
 * Statistics and charts return the first error, while the dashboard drops a failed read and goes
 * on.
 */
#include "app/service/files/contract_statistics_service.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "app/service/files/contract_dashboard_rules.h"
#include "app/service/files/contract_service.h"
#include "common/decimal/decimal.h"

namespace service {
namespace {

struct AmountRow {
  decimal::Decimal amount;
};
BOOST_DESCRIBE_STRUCT(AmountRow, (), (amount))

struct HtztCount {
  std::string htzt;
  int64_t count = 0;
};
BOOST_DESCRIBE_STRUCT(HtztCount, (), (htzt, count))

struct ExpireRow {
  std::string htbh;
  std::string htmc;
  std::string end_date;  // as the database prints it
  decimal::Decimal htje;
};
BOOST_DESCRIBE_STRUCT(ExpireRow, (), (htbh, htmc, end_date, htje))

// One contract number's breach or claim records: the contract's name (empty when no contract
// carries the number) and the summed amount.
struct RecordGroup {
  std::string htbh;
  std::string htmc;
  decimal::Decimal amount;
};
BOOST_DESCRIBE_STRUCT(RecordGroup, (), (htbh, htmc, amount))

struct NameRow {
  std::string name;
};
BOOST_DESCRIBE_STRUCT(NameRow, (), (name))

struct GroupRow {
  std::string value;
  int64_t count = 0;
};
BOOST_DESCRIBE_STRUCT(GroupRow, (), (value, count))

constexpr std::string_view kExpireSoon =
    "SELECT htbh, htmc, end_date, htje FROM contract WHERE end_date >= ? AND end_date <= ? "
    "ORDER BY end_date ASC";
// NULL <> 1 is not true in SQL, so without the IS NULL test contracts with no archive flag would
// be missing. The strict < leaves a contract that ends today to kExpireSoon, so none is listed by
// both.
constexpr std::string_view kExpired =
    "SELECT htbh, htmc, end_date, htje FROM contract WHERE end_date < ? "
    "AND (htsfgd IS NULL OR htsfgd <> 1) ORDER BY end_date ASC";
constexpr std::string_view kStartSoon =
    "SELECT COUNT(*) FROM contract WHERE start_date >= ? AND start_date <= ?";
// The LEFT JOIN keeps records whose number has no contract; an inner join would lose their
// amounts.
constexpr std::string_view kBreachGroups =
    "SELECT contract_breach.htbh AS htbh, contract.htmc AS htmc, SUM(contract_breach.wyje) AS "
    "amount FROM contract_breach LEFT JOIN contract ON contract.htbh = contract_breach.htbh "
    "GROUP BY contract_breach.htbh, contract.htmc";
constexpr std::string_view kClaimGroups =
    "SELECT contract_claim.htbh AS htbh, contract.htmc AS htmc, SUM(contract_claim.spje) AS "
    "amount FROM contract_claim LEFT JOIN contract ON contract.htbh = contract_claim.htbh "
    "GROUP BY contract_claim.htbh, contract.htmc";
constexpr std::string_view kTotalPaid =
    "SELECT COALESCE(SUM(sjje), 0) AS amount FROM payment_history";

// The urgent items of breach or claim groups; gives the summed amount and the number of
// distinct contract numbers.
std::pair<decimal::Decimal, int64_t> AppendRecordGroups(
    const std::vector<RecordGroup>& groups, std::string_view type, std::string_view desc,
    std::vector<dto::ContractDashboardUrgent>& urgent) {
  decimal::Decimal sum;
  // Groups are split by number and name, so one number can arrive in several groups; the set
  // counts it once.
  std::set<std::string> numbers;
  for (const auto& group : groups) {
    urgent.push_back({std::string(type), "warning", group.htbh, group.htmc, std::string(desc),
                      group.amount.StringFixed(2), 0});
    sum += group.amount;
    numbers.insert(group.htbh);
  }
  return {sum, static_cast<int64_t>(numbers.size())};
}

}  // namespace

common::Result<dto::ContractStatistics> ContractStatisticsService::GetContractStatistics(
    const dto::ContractListRequest& request) {
  const ContractService contracts(db_);
  dto::ContractStatistics out;
  // Each figure gets a freshly built query, since Select and Group change the query they are
  // called on.
  auto total = contracts.BuildContractQuery(request).Count();
  if (!total.ok()) return std::move(total).TakeError();
  out.total = *total;

  auto amount_query = contracts.BuildContractQuery(request);
  // SUM over no rows is NULL, so COALESCE turns a filter that matches nothing into 0.
  amount_query.Select("COALESCE(SUM(htje), 0) AS amount");
  auto amount = amount_query.FindAs<AmountRow>();
  if (!amount.ok()) return std::move(amount).TakeError();
  if (!amount->empty()) out.total_amount = amount->front().amount;

  auto status_query = contracts.BuildContractQuery(request);
  status_query.Select("htzt, COUNT(*) AS count").Group("htzt");
  auto statuses = status_query.FindAs<HtztCount>();
  if (!statuses.ok()) return std::move(statuses).TakeError();
  // Statuses that differ only where the column's collation sees them equal form one group.
  std::map<std::string, int64_t> counts;
  // Adding to the entry, rather than assigning, keeps every count when two rows read back as the
  // same text. The ordered map also hands the statuses over in byte order, whatever order the
  // database returned.
  for (const auto& row : *statuses) counts[row.htzt] += row.count;
  for (const auto& [status, count] : counts) out.status_counts[status] = count;
  return out;
}

dto::ContractDashboardResult ContractStatisticsService::GetContractDashboard(int64_t days) {
  return GetContractDashboard(days, LocalToday());
}

dto::ContractDashboardResult ContractStatisticsService::GetContractDashboard(
    int64_t days, const datetime::Date& today) {
  if (days < 1) days = kDefaultDashboardDays;
  const datetime::Date horizon = DashboardHorizon(today, days);

  dto::ContractDashboardResult result;
  // Assigns just the base part of the result, and has to come before the unpaid figure below,
  // which is computed from total_amount.
  if (auto figures = GetContractStatistics({}); figures.ok())
    static_cast<dto::ContractStatistics&>(result) = std::move(*figures);
  AddEndDateItems(result, today, horizon);
  AddRecordGroups(result);

  auto paid = dal::Select<AmountRow>(db_, kTotalPaid, {});
  const decimal::Decimal total_paid =
      paid.ok() && !paid->empty() ? paid->front().amount : decimal::Decimal();
  // Payments above the contract total would give a negative figure, so it stops at zero: 100000 in
  // contracts and 120000 paid gives 0, while 30000 paid gives 70000.
  result.risk.unpaid_amount = std::max(result.total_amount - total_paid, decimal::Decimal());

  // Scoring needs the risk figures above in place, just as the sort needs the complete urgent
  // list, so both stay last.
  ScoreRisk(result.risk);
  SortUrgent(result.urgent);
  return result;
}

// Runs three independent reads: one that fails leaves out its own items and figure, and the others
// still run.
void ContractStatisticsService::AddEndDateItems(dto::ContractDashboardResult& result,
                                                const datetime::Date& today,
                                                const datetime::Date& horizon) {
  const std::string from = today.FormatDate();
  const std::string to = horizon.FormatDate();
  const auto append = [&](const std::vector<ExpireRow>& rows, const char* type, const char* before,
                          const char* after) {
    for (const auto& row : rows) {
      // The database's date text is normalised first, because it is both shown in the message and
      // parsed for the day count. Text that does not parse still yields an item, with 0 days.
      const std::string end = FormatDate(row.end_date);
      const auto end_date = datetime::Date::Parse(end);
      result.urgent.push_back({type, "danger", row.htbh, row.htmc, before + end + after,
                               row.htje.ToString(),
                               end_date.ok() ? DaysBetween(today, *end_date) : 0});
    }
  };
  if (auto rows = dal::Select<ExpireRow>(db_, kExpireSoon, dal::MakeArgs(from, to)); rows.ok()) {
    append(*rows, "expire_soon", "合同将于 ", " 到期");
    result.risk.expire_soon = static_cast<int64_t>(rows->size());
  }
  if (auto rows = dal::Select<ExpireRow>(db_, kExpired, dal::MakeArgs(from)); rows.ok()) {
    append(*rows, "expired", "合同已于 ", " 过期，合同尚未归档");
    result.risk.expired = static_cast<int64_t>(rows->size());
  }
  if (auto count = dal::SelectInt(db_, kStartSoon, dal::MakeArgs(from, to)); count.ok())
    result.risk.start_soon = *count;
}

// Unlike the end-date items, these have no date limit. AppendRecordGroups adds the items and
// returns the amount, then the count, which is the order std::tie has to receive them in.
void ContractStatisticsService::AddRecordGroups(dto::ContractDashboardResult& result) {
  if (auto groups = dal::Select<RecordGroup>(db_, kBreachGroups, {}); groups.ok()) {
    std::tie(result.risk.breach_amount, result.risk.breach_count) =
        AppendRecordGroups(*groups, "breach", "存在违约记录，请跟进处理", result.urgent);
  }
  if (auto groups = dal::Select<RecordGroup>(db_, kClaimGroups, {}); groups.ok()) {
    std::tie(result.risk.claim_amount, result.risk.claim_count) =
        AppendRecordGroups(*groups, "claim", "存在索赔记录，请跟进处理", result.urgent);
  }
}

// Reads the lookup names and the filtered counts separately and leaves matching them to
// BucketChart, so a name without contracts still reaches it.
common::Result<std::vector<dto::ChartStatResponse>> ContractStatisticsService::GetContractChartData(
    std::string_view type, const dto::ContractListRequest& request) {
  const ChartType& chart = ChartTypeOf(type);
  // Table and column names come from the fixed chart table, never from the request.
  std::string names_sql =
      "SELECT " + std::string(chart.name_column) + " AS name FROM " + std::string(chart.table);
  // A tree lookup contributes just its top rows as names; BucketChart gets the same flag along
  // with the counts.
  if (chart.tree) names_sql += " WHERE pid = 0";
  names_sql += " ORDER BY id";
  auto name_rows = dal::Select<NameRow>(db_, names_sql, {});
  if (!name_rows.ok()) return std::move(name_rows).TakeError();
  std::vector<std::string> names;
  names.reserve(name_rows->size());
  for (auto& row : *name_rows) names.push_back(std::move(row.name));

  auto query = ContractService(db_).BuildContractQuery(request);
  const std::string column(chart.column);
  query.Select(column + " AS value, COUNT(*) AS count").Group(column);
  auto group_rows = query.FindAs<GroupRow>();
  if (!group_rows.ok()) return std::move(group_rows).TakeError();
  std::vector<GroupCount> groups;
  groups.reserve(group_rows->size());
  for (auto& row : *group_rows) groups.push_back({std::move(row.value), row.count});
  return BucketChart(names, groups, chart.tree);
}

}  // namespace service
