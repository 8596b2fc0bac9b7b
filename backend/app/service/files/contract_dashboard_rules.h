#pragma once
// The pure rules of the dashboard and the chart counts: the window and its horizon, day counts
// and end-date texts, the risk score with its parts and level, the order of the urgent list,
// and the bucketing of grouped column values under the lookup names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/dto/files/contract_statistics.h"
#include "common/decimal/decimal.h"
#include "framework/datetime/datetime.h"

namespace service {

// Today's date in the server's zone, at local midnight.
datetime::Date LocalToday();

// The dashboard's window in days: a decimal integer above 0, else 30.
inline constexpr int64_t kDefaultDashboardDays = 30;
int64_t DashboardWindow(const std::optional<std::string>& days);

// today + days, or 9999-12-31 when that lies beyond it (no date arithmetic past the last date).
datetime::Date DashboardHorizon(const datetime::Date& today, int64_t days);

// Whole calendar days from `from` to `to` (negative when `to` is earlier); 0 when either is
// the zero date.
int64_t DaysBetween(const datetime::Date& from, const datetime::Date& to);

// An end date as the database printed it, reduced to "YYYY-MM-DD": an RFC 3339 date-time gives
// its date, any other text of ten or more characters its first ten, a shorter text itself.
std::string FormatDate(std::string_view text);

// Stable: "danger" before "warning" before "info", and within a level the smaller `days` first.
void SortUrgent(std::vector<dto::ContractDashboardUrgent>& items);

// trunc(amount / 100000) toward zero, held within the 64-bit range.
int64_t AmountPoints(const decimal::Decimal& amount);

// "high" from 50, "low" below 20, "medium" between.
std::string RiskLevel(int64_t score);

// Fills risk_score (0 to 100), risk_level, the six score_parts (uncapped points) and
// score_reason from the counts and amounts already in `risk`.
void ScoreRisk(dto::ContractDashboardRisk& risk);

// One chart type: the contract column counted, the lookup table and column naming the expected
// values, and whether the lookup is a tree (only its first level is read).
struct ChartType {
  std::string_view column;
  std::string_view table;
  std::string_view name_column;
  bool tree = false;
};
// The "type" key's chart; anything unknown (also empty) counts the contract category.
const ChartType& ChartTypeOf(std::string_view type);

// One group of the grouped count: the column value (NULL as empty) and its count.
struct GroupCount {
  std::string value;
  int64_t count = 0;
};

// The lookup names with a count above 0 in their order, then "未设置" (empty values), then
// "其他" (values that are no lookup name), each with its share of all counts in percent. A tree
// value is first cut before its first "/" or "／" unless that stands first. No counts: empty.
std::vector<dto::ChartStatResponse> BucketChart(const std::vector<std::string>& names,
                                                const std::vector<GroupCount>& groups, bool tree);

}  // namespace service
