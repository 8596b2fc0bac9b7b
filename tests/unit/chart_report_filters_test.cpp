// The pure rules of the report filters: matching mode, id selections, the party-pair selection
// and the reminder window.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/service/chart/contract_remind_service.h"
#include "app/service/chart/payment_sum_service.h"
#include "app/service/chart/report_support.h"

namespace {

// Only the exact text "2" counts, without trimming. Otherwise the value is wrapped in percent
// signs for a substring match, and one typed by the user stays as it is: "50%" becomes "%50%%".
TEST(ReportFilters, OnlyTwoIsExactMode) {
  for (const char* mode : {"", "1", "22", " 2", "2 "}) EXPECT_FALSE(service::IsExactMode(mode));
  EXPECT_TRUE(service::IsExactMode("2"));
  EXPECT_EQ(service::TextBinding("50%", false), "%50%%");
  EXPECT_EQ(service::TextBinding("50%", true), "50%");
}

// Parts are trimmed and judged one by one, so "3, 5,x" still gives 3 and 5. A number too large for
// int64_t is skipped like any other unreadable part.
TEST(ReportFilters, SelectionIdsSkipWhatDoesNotParse) {
  struct Case {
    const char* selections;
    std::vector<int64_t> ids;
  } cases[] = {{"", {}},
               {"all", {}},
               {"ALL", {}},
               {" all", {}},
               {"3, 5,x", {3, 5}},
               {" 7 ,,-2", {7, -2}},
               {"99999999999999999999", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selections);
    EXPECT_EQ(service::SelectionIds(c.selections), c.ids);
  }
}

// Each pair becomes one alternative. With text on one side, the other is bound as an empty string;
// with none on either side, both columns are tested for NULL and nothing is bound. User text goes
// only into the arguments, as the quote in the last case shows.
TEST(ReportFilters, PartnerPairsBecomeBoundAlternatives) {
  struct Case {
    const char* selections;
    const char* condition;
    std::vector<std::string> args;
  } cases[] = {
      {"", "", {}},
      {"all", "", {}},
      {"1,2", "", {}},
      {"[]", "", {}},
      {R"({"htjf":"A"})", "", {}},
      {R"([{"htjf":1}])", "", {}},
      {R"([{"htjf":"A","htyf":"B"}])", "(c.htjf = ? AND c.htyf = ?)", {"A", "B"}},
      {R"([{"HTJF":"A"}])", "(c.htjf = ? AND c.htyf = ?)", {"A", ""}},
      {R"([{"htjf":"","htyf":null}, null])",
       "(c.htjf IS NULL AND c.htyf IS NULL) OR (c.htjf IS NULL AND c.htyf IS NULL)",
       {}},
      {R"([{"htyf":"B"},{"htjf":"x' OR 1=1"}])",
       "(c.htjf = ? AND c.htyf = ?) OR (c.htjf = ? AND c.htyf = ?)",
       {"", "B", "x' OR 1=1", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selections);
    service::PairCondition pairs = service::PartnerPairCondition(c.selections);
    EXPECT_EQ(pairs.condition, c.condition);
    std::vector<std::string> args;
    // std::get throws if an argument is not a string, so this checks the bound type as well.
    for (const auto& arg : pairs.args) args.push_back(std::get<std::string>(arg));
    EXPECT_EQ(args, c.args);
  }
}

// Zero and negative days fall back to 7, and larger values stop at kMaxRemindDays, so even
// INT64_MAX cannot overflow a date.
TEST(ReportFilters, ReminderWindowIsClampedBeforeDateArithmetic) {
  struct Case {
    int64_t days;
    int64_t window;
  } cases[] = {{0, 7},
               {-5, 7},
               {INT64_MIN, 7},
               {1, 1},
               {30, 30},
               {service::kMaxRemindDays + 1, service::kMaxRemindDays},
               {INT64_MAX, service::kMaxRemindDays}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    EXPECT_EQ(service::RemindWindowDays(c.days), c.window);
  }
  for (const char* type : {"ending", "expiring"}) EXPECT_TRUE(service::TestsEndDate(type));
  for (const char* type : {"starting", "Ending", "", "other"})
    EXPECT_FALSE(service::TestsEndDate(type));
}

}  // namespace
