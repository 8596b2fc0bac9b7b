// The dashboard's and the chart's own rules without a server: the window, the horizon at the
// end of the calendar, day counts, the risk score at its boundaries and the chart buckets.

#include "app/service/files/contract_dashboard_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using datetime::Date;

// Anything that is not wholly a positive integer within int64 gives the default of 30, including a
// leading space, a fraction and a number too large to hold. A valid value is used as it is, so 365
// is not cut to a smaller window.
TEST(DashboardWindow, OnlyAPositiveDecimalIntegerIsTaken) {
  struct Case {
    std::optional<std::string> days;
    int64_t window;
  };
  const Case cases[] = {
      {std::nullopt, 30}, {"", 30},     {"abc", 30}, {"0", 30},
      {"-5", 30},         {"365", 365}, {"1", 1},    {"99999999999999999999", 30},
      {"1.5", 30},        {" 7", 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days.value_or("(absent)"));
    EXPECT_EQ(service::DashboardWindow(c.days), c.window);
  }
}

TEST(DashboardHorizon, IsClampedToTheLastDateOfTheCalendar) {
  const Date today = Date::FromLocal(2025, 3, 1);
  EXPECT_EQ(service::DashboardHorizon(today, 30).FormatDate(), "2025-03-31");
  EXPECT_EQ(service::DashboardHorizon(today, 365).FormatDate(), "2026-03-01");
  // 2912748 days is exactly the distance from 2025-03-01 to 9999-12-31, as the DaysBetween test
  // also shows, so the first value lands on the last date by itself. The other two go past it, and
  // the int64 maximum would overflow if it were simply added to a day number.
  for (int64_t days : {int64_t{2'912'748}, int64_t{1} << 40, std::numeric_limits<int64_t>::max()}) {
    SCOPED_TRACE(days);
    EXPECT_EQ(service::DashboardHorizon(today, days).FormatDate(), "9999-12-31");
  }
  const Date near_end = Date::FromLocal(9999, 12, 30);
  // From 9999-12-30 one day reaches the last date exactly and two days must be held there, which
  // pins both sides of the limit.
  EXPECT_EQ(service::DashboardHorizon(near_end, 1).FormatDate(), "9999-12-31");
  EXPECT_EQ(service::DashboardHorizon(near_end, 2).FormatDate(), "9999-12-31");
}

// The result is signed, from the first date to the second, so a past date is negative. The 2024
// case crosses 29 February and therefore gives 2. A missing date on either side gives 0, which a
// caller cannot tell from the same day.
TEST(DaysBetween, CountsCalendarDaysAndZeroForAMissingDate) {
  const Date today = Date::FromLocal(2025, 3, 1);
  EXPECT_EQ(service::DaysBetween(today, Date::FromLocal(2025, 3, 1)), 0);
  EXPECT_EQ(service::DaysBetween(today, Date::FromLocal(2025, 2, 26)), -3);
  EXPECT_EQ(service::DaysBetween(Date::FromLocal(2024, 2, 28), Date::FromLocal(2024, 3, 1)), 2);
  EXPECT_EQ(service::DaysBetween(today, Date::FromLocal(9999, 12, 31)), 2912748);
  EXPECT_EQ(service::DaysBetween(today, Date()), 0);
  EXPECT_EQ(service::DaysBetween(Date(), today), 0);
}

// The time part is dropped after a space or a T. The result is not checked or padded: "2025-1-5"
// comes back as it is, and empty text stays empty.
TEST(FormatDate, ReducesEveryFormToItsDate) {
  EXPECT_EQ(service::FormatDate("2025-01-05T00:00:00+08:00"), "2025-01-05");
  EXPECT_EQ(service::FormatDate("2025-01-05 10:00:00"), "2025-01-05");
  EXPECT_EQ(service::FormatDate("2025-01-05"), "2025-01-05");
  EXPECT_EQ(service::FormatDate("2025-1-5"), "2025-1-5");
  EXPECT_EQ(service::FormatDate(""), "");
}

// Builds a risk from its counts and amounts and lets ScoreRisk fill in the score, level, parts and
// reason. Amounts are passed as text to keep them exact, and they must be valid decimals because
// the parsed result is dereferenced without a check.
dto::ContractDashboardRisk Risk(int64_t expired, int64_t expire_soon, int64_t breach, int64_t claim,
                                const char* breach_amount = "0", const char* claim_amount = "0") {
  dto::ContractDashboardRisk risk;
  risk.expired = expired;
  risk.expire_soon = expire_soon;
  risk.breach_count = breach;
  risk.claim_count = claim;
  risk.breach_amount = *decimal::Decimal::Parse(breach_amount);
  risk.claim_amount = *decimal::Decimal::Parse(claim_amount);
  service::ScoreRisk(risk);
  return risk;
}

TEST(RiskScore, LevelsChangeAtTwentyAndFifty) {
  struct Case {
    const char* name;
    dto::ContractDashboardRisk risk;
    int64_t score;
    const char* level;
  };
  // An expired contract counts 8 points, one expiring soon 3, a breach 6 and a claim 4. So 2
  // expired and 1 expiring give 16 + 3 = 19, still low, while 1 and 4 give 8 + 12 = 20, the first
  // medium score. Amounts add one point per full 100000, each on its own: 110000 gives 1 and
  // 99999.99 gives 0, so with one breach the score is 7.
  const Case cases[] = {
      {"nothing", Risk(0, 0, 0, 0), 0, "low"},
      {"19: just low", Risk(2, 1, 0, 0), 19, "low"},
      {"exactly 20", Risk(1, 4, 0, 0), 20, "medium"},
      {"49: still medium", Risk(5, 3, 0, 0), 49, "medium"},
      {"exactly 50", Risk(1, 0, 7, 0), 50, "high"},
      {"5 expired, 5 expiring, 3 breach, 2 claim", Risk(5, 5, 3, 2), 81, "high"},
      {"130 is capped", Risk(10, 10, 2, 2), 100, "high"},
      {"one point per full 100000", Risk(0, 0, 1, 0, "110000", "99999.99"), 7, "low"},
      {"amounts alone", Risk(0, 0, 0, 0, "2000000", "1000000"), 30, "medium"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.risk.risk_score, c.score);
    EXPECT_EQ(c.risk.risk_level, c.level);
    // All six parts are expected even when their points are 0, and the tests below index them by
    // position.
    ASSERT_EQ(c.risk.score_parts.size(), 6u);
  }
}

TEST(RiskScore, PartsKeepTheUncappedPointsAndTheReasonNamesTheLevel) {
  // The points are 80 + 30 + 12 + 8 = 130. Only the score is capped at 100; the parts keep their
  // own values, so their sum may differ from the score shown.
  const auto capped = Risk(10, 10, 2, 2);
  int64_t sum = 0;
  for (const auto& part : capped.score_parts) sum += part.points;
  EXPECT_EQ(sum, 130);
  EXPECT_EQ(capped.score_reason, "风险评分 100 分，达到高风险门槛（≥50），需重点关注。");

  const auto parts = Risk(5, 5, 3, 2, "110000", "0").score_parts;
  const std::vector<std::vector<std::string>> expected = {
      {"已过期未结", "5 条 × 8", "40"},
      {"即将到期(30天)", "5 条 × 3", "15"},
      {"涉及违约", "3 个合同 × 6", "18"},
      {"涉及索赔", "2 个合同 × 4", "8"},
      {"违约金额", "110000.00（每满10万+1分）", "1"},
      {"索赔金额", "0.00（每满10万+1分）", "0"},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(parts[i].label, expected[i][0]);
    EXPECT_EQ(parts[i].detail, expected[i][1]);
    EXPECT_EQ(std::to_string(parts[i].points), expected[i][2]);
  }
  EXPECT_EQ(Risk(0, 0, 0, 0).score_reason, "风险评分 0 分，低于中风险门槛（<20），风险较低。");
  EXPECT_EQ(Risk(1, 4, 0, 0).score_reason, "风险评分 20 分，达到中风险门槛（20≤分数<50）。");
}

TEST(RiskScore, HugeAndNegativeAmountsStayInRange) {
  const char* huge = "99999999999999999999999999999999999999";
  // Each amount alone exceeds what int64 can hold in points, so both parts sit at the maximum.
  // Adding two such values must not wrap round to a negative score, which would turn the highest
  // risk into the lowest.
  const auto big = Risk(0, 0, 0, 0, huge, huge);
  EXPECT_EQ(big.risk_score, 100);
  EXPECT_EQ(big.score_parts[4].points, std::numeric_limits<int64_t>::max());
  const auto points = [](const char* amount) {
    return service::AmountPoints(*decimal::Decimal::Parse(amount));
  };
  // Points are cut toward zero, not rounded down: -250000 gives -2 and -99999.99 gives 0.
  EXPECT_EQ(points("-250000"), -2);
  EXPECT_EQ(points("199999.99"), 1);
  EXPECT_EQ(points("-99999.99"), 0);
  EXPECT_EQ(points("0.00000000000000000000000000000000000001"), 0);
  EXPECT_EQ(points("-99999999999999999999999999999999999999"), std::numeric_limits<int64_t>::min());

  // One expired contract gives 8 and the negative amount takes away 50, so the total is -42 and
  // the score is held at 0.
  const auto refunds = Risk(1, 0, 0, 0, "-5000000", "0");
  EXPECT_EQ(refunds.risk_score, 0);
  EXPECT_EQ(refunds.risk_level, "low");
  // Multiplying this count by 8 would overflow, so the part stops at the int64 maximum.
  const auto counts = Risk(std::numeric_limits<int64_t>::max(), 0, 0, 0);
  EXPECT_EQ(counts.risk_score, 100);
  EXPECT_EQ(counts.score_parts[0].points, std::numeric_limits<int64_t>::max());
}

// Danger items come first by ascending days, so the longest overdue leads: -10, -2, then 5.
// Warnings follow in the order they were added, B1, C1, B2, although their day values are equal;
// the sort has to be stable for that to hold.
TEST(SortUrgent, DangerFirstByDaysThenWarningsInTheirOrder) {
  std::vector<dto::ContractDashboardUrgent> items = {
      {"breach", "warning", "B1", "", "", "", 0},    {"expire_soon", "danger", "E5", "", "", "", 5},
      {"expired", "danger", "X2", "", "", "", -2},   {"claim", "warning", "C1", "", "", "", 0},
      {"expired", "danger", "X10", "", "", "", -10}, {"breach", "warning", "B2", "", "", "", 0},
  };
  service::SortUrgent(items);
  std::vector<std::string> order;
  for (const auto& item : items) order.push_back(item.htbh);
  EXPECT_EQ(order, (std::vector<std::string>{"X10", "X2", "E5", "B1", "C1", "B2"}));
}

// The type must match exactly. Unknown text falls back to the contract category, and so does
// "moneyType", because only the underscore form is known.
TEST(ChartTypes, EachTypeNamesItsColumnAndLookup) {
  struct Case {
    const char* type;
    const char* column;
    const char* table;
    bool tree;
  };
  const Case cases[] = {
      {"ywy", "ywy", "salesperson_set", false},
      {"money_type", "money_type", "currencytype_set", false},
      {"ssxm", "ssxm", "project_type_set", true},
      {"zrbm", "zrbm", "liable_department_set", true},
      {"", "htfl", "contract_category_set", true},
      {"moneyType", "htfl", "contract_category_set", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const auto& chart = service::ChartTypeOf(c.type);
    EXPECT_EQ(chart.column, c.column);
    EXPECT_EQ(chart.table, c.table);
    EXPECT_EQ(chart.tree, c.tree);
  }
}

// Slices follow the order of the lookup names, then the unset slice, then the one for other
// values. A name without any contracts gets no slice. In tree mode a path counts under the part
// before its first slash, either the ASCII or the full-width one; in flat mode the whole value
// must match.
TEST(BucketChart, GroupsFallUnderNamesUnsetOrOther) {
  struct Slice {
    std::string name;
    int64_t count;
    double percentage;
  };
  struct Case {
    const char* name;
    std::vector<std::string> names;
    std::vector<service::GroupCount> groups;
    bool tree;
    std::vector<Slice> slices;
  };
  // In the first case the total is 5, so 3 matching contracts give 60 percent. The blank status
  // becomes the unset slice and the status missing from the lookup becomes the other slice, with
  // 20 percent each, while the second lookup name does not appear.
  const std::vector<Case> cases = {
      {"statuses",
       {"履行中", "执行中"},
       {{"履行中", 3}, {"", 1}, {"作废", 1}},
       false,
       {{"履行中", 3, 60}, {"未设置", 1, 20}, {"其他", 1, 20}}},
      {"lookup order, not group order",
       {"甲", "乙"},
       {{"乙", 1}, {"甲", 1}},
       false,
       {{"甲", 1, 50}, {"乙", 1, 50}}},
      {"a flat value with a slash is not cut",
       {"工程"},
       {{"工程/土建", 1}},
       false,
       {{"其他", 1, 100}}},
      {"tree paths count under their first level",
       {"工程", "采购"},
       {{"工程/土建", 2}, {"工程", 1}, {"采购／设备", 1}},
       true,
       {{"工程", 3, 75}, {"采购", 1, 25}}},
      {"a leading slash is not cut",
       {"工程"},
       {{"/工程", 1}, {"工程", 2}},
       true,
       {{"工程", 2, 200.0 / 3}, {"其他", 1, 100.0 / 3}}},
      {"one in three is not rounded",
       {"a", "b", "c"},
       {{"a", 1}, {"b", 1}, {"c", 1}},
       false,
       {{"a", 1, 1.0 / 3 * 100}, {"b", 1, 1.0 / 3 * 100}, {"c", 1, 1.0 / 3 * 100}}},
      {"no groups", {"a"}, {}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto slices = service::BucketChart(c.names, c.groups, c.tree);
    ASSERT_EQ(slices.size(), c.slices.size());
    for (size_t i = 0; i < slices.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(slices[i].name, c.slices[i].name);
      EXPECT_EQ(slices[i].count, c.slices[i].count);
      // This comparison allows a few units in the last place. The exact check after the loop is
      // the one that fixes the order of the arithmetic, since 1 * 100 / 3 ends in a different last
      // digit from 1 / 3 * 100.
      EXPECT_DOUBLE_EQ(slices[i].percentage, c.slices[i].percentage);
    }
  }
  // The share is count / total * 100 in that order, as the client shows it.
  EXPECT_EQ(service::BucketChart({"a"}, {{"a", 1}, {"b", 2}}, false)[0].percentage,
            33.33333333333333);
}

}  // namespace
