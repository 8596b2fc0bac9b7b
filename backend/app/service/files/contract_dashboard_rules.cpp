/*
 * Calculation rules behind the contract dashboard, without any database access: callers bring the
 * counts, amounts and lookup names. DashboardWindow turns the request's text into a day count, and
 * DashboardHorizon turns such a count into a last date. ScoreRisk first builds the single score
 * parts and then derives total, level and reason from them, so the explanation agrees with the
 * number. BucketChart folds raw group counts into the names of a lookup table.
 */
#include "app/service/files/contract_dashboard_rules.h"

#include <algorithm>
#include <limits>
#include <map>

#include "framework/record/value_traits.h"

namespace service {
namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();

// Callers calculate in 128 bits, so an overflow is still visible here and stops at the int64 limit
// instead of wrapping.
int64_t Saturate(__int128 value) {
  if (value > kInt64Max) return kInt64Max;
  if (value < kInt64Min) return kInt64Min;
  return static_cast<int64_t>(value);
}

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, which puts the leap day at the end of the year; January and
  // February belong to the year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in 400 years, and 719468 shifts the origin from 0000-03-01 to
  // 1970-01-01. For 2024-03-01: era 5, yoe 24, doy 0, doe 8766, so 730485 + 8766 - 719468 = 19783.
  return era * 146097 + doe - 719468;
}

int64_t DayNumber(const datetime::Date& date) {
  const datetime::CivilTime civil = date.Fields();
  return DaysFromCivil(civil.year, civil.month, civil.day);
}

int Weight(std::string_view level) {
  if (level == "danger") return 0;
  if (level == "warning") return 1;
  if (level == "info") return 2;
  // An unknown level sorts after the three known ones.
  return 3;
}

}  // namespace

datetime::Date LocalToday() {
  const datetime::Date now = datetime::Date::Now();
  return datetime::Date::FromLocal(now.Year(), now.Month(), now.Day());
}

int64_t DashboardWindow(const std::optional<std::string>& days) {
  if (!days || days->empty()) return kDefaultDashboardDays;
  int64_t value = 0;
  // "abc", "0" and "-7" all fall back to the default, while "45" gives 45. There is no upper limit
  // here; DashboardHorizon copes with huge counts.
  if (!record::ParseInteger(*days, value).ok() || value <= 0) return kDefaultDashboardDays;
  return value;
}

datetime::Date DashboardHorizon(const datetime::Date& today, int64_t days) {
  const datetime::Date last = datetime::Date::FromLocal(9999, 12, 31);
  // Compared before adding, so the cast to int below only sees counts smaller than the distance to
  // the year 9999, which is under four million days even from year 1.
  if (days >= DaysBetween(today, last)) return last;
  return today.AddDate(0, 0, static_cast<int>(days));
}

int64_t DaysBetween(const datetime::Date& from, const datetime::Date& to) {
  // A zero date gives 0, the same answer as two equal dates, so callers that must tell them apart
  // have to test for it. Otherwise the result is negative when "to" is the earlier date.
  if (from.IsZero() || to.IsZero()) return 0;
  return DayNumber(to) - DayNumber(from);
}

std::string FormatDate(std::string_view text) {
  // An RFC 3339 date-time begins with its date, so cutting serves both forms.
  if (text.size() >= 10) return std::string(text.substr(0, 10));
  return std::string(text);
}

void SortUrgent(std::vector<dto::ContractDashboardUrgent>& items) {
  // Most severe level first, then fewest days, with negative counts ahead of zero. The stable sort
  // keeps the incoming order of items equal in both.
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    const int wa = Weight(a.level), wb = Weight(b.level);
    if (wa != wb) return wa < wb;
    return a.days < b.days;
  });
}

int64_t AmountPoints(const decimal::Decimal& amount) {
  // Whole units first: 10^scale fits the coefficient's type where 10^(scale + 5) may not.
  __int128 whole = amount.Coefficient();
  for (int i = 0; i < amount.Scale(); ++i) whole /= 10;
  // One point for each full 100000, cut toward zero: 250000.00 has coefficient 25000000 and scale
  // 2, becomes 250000 and gives 2. 99999.99 gives 0, and -150000 gives -1.
  return Saturate(whole / 100000);
}

std::string RiskLevel(int64_t score) {
  // Both limits belong to the upper level: 50 is high, 20 is medium, 19 is low. The reason texts
  // in ScoreRisk quote these limits and must change with them.
  if (score >= 50) return "high";
  if (score < 20) return "low";
  return "medium";
}

void ScoreRisk(dto::ContractDashboardRisk& risk) {
  const auto times = [](int64_t count, int64_t weight) {
    return Saturate(static_cast<__int128>(count) * weight);
  };
  // Three expired, two expiring soon, one breach, no claims and a breach amount of 250000 give 24
  // + 6 + 6 + 0 + 2 = 38, which is medium.
  risk.score_parts = {
      {"已过期未结", std::to_string(risk.expired) + " 条 × 8", times(risk.expired, 8)},
      {"即将到期(30天)", std::to_string(risk.expire_soon) + " 条 × 3", times(risk.expire_soon, 3)},
      {"涉及违约", std::to_string(risk.breach_count) + " 个合同 × 6", times(risk.breach_count, 6)},
      {"涉及索赔", std::to_string(risk.claim_count) + " 个合同 × 4", times(risk.claim_count, 4)},
      {"违约金额", risk.breach_amount.StringFixed(2) + "（每满10万+1分）",
       AmountPoints(risk.breach_amount)},
      {"索赔金额", risk.claim_amount.StringFixed(2) + "（每满10万+1分）",
       AmountPoints(risk.claim_amount)},
  };
  // Each part may already sit at an int64 limit, so the sum needs the wider type.
  __int128 sum = 0;
  for (const auto& part : risk.score_parts) sum += part.points;
  // Negative amounts (refunds) can pull the sum below zero; the score stays within 0 to 100.
  risk.risk_score = static_cast<int64_t>(std::clamp<__int128>(sum, 0, 100));
  risk.risk_level = RiskLevel(risk.risk_score);
  const std::string score = std::to_string(risk.risk_score);
  if (risk.risk_level == "high") {
    risk.score_reason = "风险评分 " + score + " 分，达到高风险门槛（≥50），需重点关注。";
  } else if (risk.risk_level == "low") {
    risk.score_reason = "风险评分 " + score + " 分，低于中风险门槛（<20），风险较低。";
  } else {
    risk.score_reason = "风险评分 " + score + " 分，达到中风险门槛（20≤分数<50）。";
  }
}

const ChartType& ChartTypeOf(std::string_view type) {
  static const ChartType kTypes[] = {
      {"ywy", "salesperson_set", "salesperson", false},
      {"zrr", "liable_party_set", "liable_party", false},
      {"jsfs", "payment_set", "payment", false},
      {"htxs", "form_set", "form", false},
      {"htzt", "status_set", "status", false},
      {"htzxfs", "performance_set", "performance", false},
      {"money_type", "currencytype_set", "currencytype", false},
      {"ssxm", "project_type_set", "type_name", true},
      {"zrbm", "liable_department_set", "depart_name", true},
  };
  static const ChartType kCategory = {"htfl", "contract_category_set", "category_name", true};
  // Any type not in the table, "htfl" included, ends at the category chart, so the lookup cannot
  // fail. Both results are static, which keeps the returned reference valid.
  for (const auto& chart : kTypes)
    if (chart.column == type) return chart;
  return kCategory;
}

std::vector<dto::ChartStatResponse> BucketChart(const std::vector<std::string>& names,
                                                const std::vector<GroupCount>& groups, bool tree) {
  static const std::string kUnset = "未设置";
  static const std::string kOther = "其他";
  std::map<std::string, int64_t> buckets;
  int64_t total = 0;
  for (const auto& group : groups) {
    total += group.count;
    std::string value = group.value;
    if (tree) {
      // npos is the largest size, so min picks whichever slash comes first, plain or full-width.
      // "研发/软件" counts under "研发"; a value that starts with a slash stays whole.
      const size_t cut = std::min(value.find('/'), value.find("／"));
      if (cut != std::string::npos && cut > 0) value.resize(cut);
    }
    if (value.empty()) {
      buckets[kUnset] += group.count;
    } else if (std::find(names.begin(), names.end(), value) != names.end()) {
      // Only names in the lookup get their own bucket; values no longer listed there are pooled
      // under kOther.
      buckets[value] += group.count;
    } else {
      buckets[kOther] += group.count;
    }
  }
  std::vector<dto::ChartStatResponse> out;
  // Also keeps the percentage below from dividing by zero.
  if (total == 0) return out;
  const auto add = [&](const std::string& name) {
    auto it = buckets.find(name);
    if (it == buckets.end() || it->second <= 0) return;
    out.push_back({name, it->second, static_cast<double>(it->second) / total * 100});
    buckets.erase(it);  // a name listed twice in the lookup is answered once
  };
  // The answer follows the lookup's order, then unset, then other. If the lookup itself lists
  // "其他", the pooled count appears at that place and the last call adds nothing.
  for (const auto& name : names) add(name);
  add(kUnset);
  add(kOther);
  return out;
}

}  // namespace service
