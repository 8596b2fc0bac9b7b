// The contract reminders over real HTTP: which contracts lie in the window of each kind (dates
// seeded relative to the database's today), the received and outstanding sums of "expiring",
// the selection rule that turns paging off, and both column sets of the workbook.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/api_test_support.h"
#include "support/report_seed.h"

namespace {

using nlohmann::json;
using testing_support::ApiAnswer;
using testing_support::DatabaseDatePlus;
using testing_support::InsertRow;
using testing_support::QueryString;
using testing_support::UniqueName;
using Params = std::vector<std::pair<std::string, std::string>>;

// Larger than the widest window tested here, 1 << 29, so it cannot pass for a real day offset.
constexpr int kNone = 1 << 30;  // no date

// One contract as planned in memory. The database row is written from these fields and the
// expected answers are computed from the same fields, so changing a value moves both sides
// together.
struct Seeded {
  std::string htbh;
  int start = kNone;  // days from today
  int end = kNone;
  // Whole currency units. The outstanding sum is this less the received amounts: 1000 - (300 +
  // 200) = 500 for the fourth contract.
  int64_t htje = 1000;
  // Becomes one payment_history row per element; empty means the contract has no payments.
  std::vector<int64_t> received;
  // Stays 0 until the insert returns the database's id.
  int64_t id = 0;
};

// All tests share one set of rows, seeded once for the suite. They only read it, so they can run
// in any order; a test that changed a row would break the expectations computed from seeded_.
class ContractRemind : public testing_support::AdminSuite {
 protected:
  // Hides the base class's function of the same name, so GoogleTest calls only this one and the
  // base setup has to be called explicitly.
  static void SetUpTestSuite() {
    AdminSuite::SetUpTestSuite();
    // A fatal assertion leaves only the function it occurs in, so a failed base setup would
    // otherwise carry on into the inserts.
    if (HasFatalFailure()) return;
    std::string r = UniqueName("CR");
    // The offsets sit on the window edges. Contract 1 ends today, contract 2 ended yesterday, and
    // contract 6 starts on the last day of the 7-day window. Ending within 7 days gives contracts
    // 1, 4, 5, and within 30 days also 6. Starting within 30 days gives 2, 6, 3, which differs
    // from id order and so shows the sorting by date.
    seeded_ = {{r + "-1", -10, 0, 1000, {}, 0},    {r + "-2", 3, -1, 1000, {}, 0},
               {r + "-3", 20, kNone, 1000, {}, 0}, {r + "-4", kNone, 5, 1000, {300, 200}, 0},
               {r + "-5", kNone, 6, 1000, {}, 0},  {r + "-6", 7, 25, 1000, {}, 0}};
    // Counts across all contracts, not per contract, which keeps the sfbh values distinct.
    int n = 0;
    for (Seeded& s : seeded_) {
      testing_support::Columns columns = {{"htbh", s.htbh},
                                          {"htmc", "提醒" + s.htbh},
                                          {"htfl", std::string("分类")},
                                          {"sfklx", std::string("收款")},
                                          {"htje", std::to_string(s.htje)},
                                          {"money_type", std::string("人民币")},
                                          {"jsfs", std::string("转账")},
                                          {"htzt", std::string("执行中")},
                                          {"htqdrq", DatabaseDatePlus(-30)}};
      // A missing date is left out of the insert, so kNone never reaches the date arithmetic.
      if (s.start != kNone) columns.emplace_back("start_date", DatabaseDatePlus(s.start));
      if (s.end != kNone) columns.emplace_back("end_date", DatabaseDatePlus(s.end));
      s.id = InsertRow("contract", columns);
      for (int64_t amount : s.received) {
        InsertRow("payment_history", {{"htbh", s.htbh},
                                      {"sfbh", s.htbh + "-SF" + std::to_string(++n)},
                                      {"sjje", std::to_string(amount)}});
      }
    }
    // Runs after the inserts because it needs the final ids; the comma goes before each id except
    // the first.
    for (const Seeded& s : seeded_) mine_ += (mine_.empty() ? "" : ",") + std::to_string(s.id);
  }
  // Expects success, so requests that should fail go through admin_ directly. The check is not
  // fatal: the caller still gets the answer and its own comparisons run too.
  static ApiAnswer List(Params params) {
    ApiAnswer answer = admin_->Get("/chart/contractRemind/list?" + QueryString(params));
    EXPECT_EQ(answer.code(), 200) << answer.body.substr(0, 300);
    return answer;
  }

  // Keeps the order of the answer, so comparing the result also checks sorting. An answer that is
  // not a JSON object gives an empty list.
  static std::vector<int64_t> Ids(const ApiAnswer& answer) {
    std::vector<int64_t> ids;
    if (answer.json.is_object() && answer.json["rows"].is_array())
      for (const auto& row : answer.json["rows"]) ids.push_back(row["id"].get<int64_t>());
    return ids;
  }

  // The seeded contracts whose tested date lies in [today, today + days], by that date, then id.
  static std::vector<int64_t> InWindow(bool end_date, int days) {
    // The pointers stay valid because seeded_ is not resized after the suite setup.
    std::vector<const Seeded*> in;
    for (const Seeded& s : seeded_) {
      int date = end_date ? s.end : s.start;
      // Both ends count: with days = 7, offsets 0 and 7 are in, while -1 and 8 are out.
      if (date != kNone && date >= 0 && date <= days) in.push_back(&s);
    }
    // Seeding order stands in for id order, so a stable sort on the date alone yields date first,
    // then id.
    std::stable_sort(in.begin(), in.end(), [&](const Seeded* a, const Seeded* b) {
      return end_date ? a->end < b->end : a->start < b->start;
    });
    std::vector<int64_t> ids;
    for (const Seeded* s : in) ids.push_back(s->id);
    return ids;
  }

  // An id that was not seeded falls back to the first contract, so that a reference can be
  // returned; seeded_ must not be empty.
  static const Seeded& ById(int64_t id) {
    for (const Seeded& s : seeded_)
      if (s.id == id) return s;
    return seeded_.front();
  }

  static inline std::vector<Seeded> seeded_;
  static inline std::string mine_;  // every seeded id, as a selection
};

// Sends one request per case and compares it with the window computed from the seeded offsets.
// Only the exact texts "ending" and "expiring" test the end date; "Ending", an empty type and
// unknown types test the start date.
TEST_F(ContractRemind, EachKindTestsItsDateWithinTheWindow) {
  struct Case {
    const char* type;
    // The text sent to the server. Zero, negative and empty values are expected to act as 7 days.
    const char* days;
    bool end_date;
    // The number of days expected to apply after defaults and clamping, not a copy of the text
    // above.
    int window;
  } cases[] = {
      {"ending", "7", true, 7},
      {"ending", "0", true, 7},
      {"ending", "-5", true, 7},
      {"ending", "", true, 7},
      {"ending", "30", true, 30},
      {"expiring", "7", true, 7},
      {"expiring", "30", true, 30},
      {"starting", "7", false, 7},
      {"starting", "30", false, 30},
      {"Ending", "30", false, 30},
      {"", "7", false, 7},
      {"other", "7", false, 7},
      // Far beyond the calendar: clamped before the date arithmetic, so every later date counts.
      {"ending", "9223372036854775807", true, 1 << 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "/" + c.days);
    // The page size of 1 is deliberate: ending within 7 days must still return three rows, which
    // shows that a selection overrides paging.
    ApiAnswer answer = List({{"remindType", c.type},
                             {"remindDays", c.days},
                             {"selections", mine_},
                             {"pageNum", "1"},
                             {"pageSize", "1"}});
    std::vector<int64_t> expected = InWindow(c.end_date, c.window);
    EXPECT_EQ(Ids(answer), expected) << "a selection lists its rows unpaged";
    EXPECT_EQ(answer.json["total"], expected.size());
  }
  // Goes past List, which would report the expected 500 as a failure.
  ApiAnswer bad = admin_->Get("/chart/contractRemind/list?remindDays=x");
  EXPECT_EQ(bad.code(), 500);
}

// Asks for the same window under both end-date kinds and compares them row by row, since each kind
// fills columns that the other leaves at zero.
TEST_F(ContractRemind, ExpiringAddsReceivedAndOutstandingSums) {
  ApiAnswer expiring =
      List({{"remindType", "expiring"}, {"remindDays", "7"}, {"selections", mine_}});
  ApiAnswer ending = List({{"remindType", "ending"}, {"remindDays", "7"}, {"selections", mine_}});
  // Fatal because the loop reads both answers with the same index; it needs equal lengths and the
  // same contract at each position.
  ASSERT_EQ(Ids(expiring), Ids(ending));
  for (size_t i = 0; i < expiring.json["rows"].size(); ++i) {
    const json& row = expiring.json["rows"][i];
    const Seeded& s = ById(row["id"].get<int64_t>());
    SCOPED_TRACE(s.htbh);
    int64_t received = 0;
    for (int64_t amount : s.received) received += amount;
    // Amounts arrive as text. Contract 4 gives "500" received and "500" outstanding; contracts 1
    // and 5, without payments, give "0" and "1000".
    EXPECT_EQ(row["ysyfje"], std::to_string(received));
    EXPECT_EQ(row["wswfje"], std::to_string(s.htje - received));
    EXPECT_EQ(row["end_date"], DatabaseDatePlus(s.end));
    EXPECT_EQ(row["money_type"], "人民币");
    // Columns the kind does not select keep their zero value.
    EXPECT_TRUE(row["start_date"].is_null());
    // This date and the two texts below were seeded with values, so null and empty here show that
    // the kind left the columns out, not that the data was missing.
    EXPECT_TRUE(row["htqdrq"].is_null());
    EXPECT_EQ(row["jsfs"], "");
    EXPECT_EQ(row["htzt"], "");

    // The mirror image: "ending" reports both sums as 0 even for contract 4, which has payments,
    // but does fill the signing columns.
    const json& plain = ending.json["rows"][i];
    EXPECT_EQ(plain["ysyfje"], "0");
    EXPECT_EQ(plain["wswfje"], "0");
    EXPECT_EQ(plain["htqdrq"], DatabaseDatePlus(-30));
    EXPECT_EQ(plain["jsfs"], "转账");
  }
  // The order is taken from the raw body because nlohmann::json sorts object keys by default, so
  // the parsed answer no longer shows it. The key set stays the same although some columns hold
  // zero values.
  EXPECT_EQ(testing_support::FirstRowKeys(expiring.body),
            (std::vector<std::string>{"id", "htbh", "htmc", "start_date", "end_date", "htfl",
                                      "sfklx", "htje", "money_type", "jsfs", "htqdrq", "htzt",
                                      "ysyfje", "wswfje"}));
}

TEST_F(ContractRemind, WithoutSelectionTheWindowIsCountedAndPaged) {
  // Other contracts may lie in the window too: check this suite's rows within the whole list.
  for (const char* type : {"ending", "expiring", "starting"}) {
    SCOPED_TRACE(type);
    // The page must hold the whole window for ids to serve as the reference below; comparing total
    // with the number of rows confirms that it did.
    ApiAnswer all = List(
        {{"remindType", type}, {"remindDays", "30"}, {"pageNum", "1"}, {"pageSize", "100000"}});
    std::vector<int64_t> ids = Ids(all);
    EXPECT_EQ(all.json["total"], ids.size());
    std::vector<int64_t> ours;
    std::set<int64_t> seeded;
    for (const Seeded& s : seeded_) seeded.insert(s.id);
    // Filtering keeps the answer's order, so the comparison also checks how the seeded rows are
    // sorted among the others.
    for (int64_t id : ids)
      if (seeded.count(id)) ours.push_back(id);
    EXPECT_EQ(ours, InWindow(std::string(type) != "starting", 30));
    // Fatal because ids[1] is read next. The seeded rows alone supply four end dates and three
    // start dates within 30 days.
    ASSERT_GE(ids.size(), 2u);
    // Page 2 of size 1 skips exactly one row, so it must show the second id of the full list,
    // while total still counts the whole window.
    ApiAnswer second =
        List({{"remindType", type}, {"remindDays", "30"}, {"pageNum", "2"}, {"pageSize", "1"}});
    EXPECT_EQ(Ids(second), std::vector<int64_t>{ids[1]});
    EXPECT_EQ(second.json["total"], ids.size());
    // A selection in which nothing parses returns the whole window, unpaged.
    ApiAnswer unparsed = List({{"remindType", type},
                               {"remindDays", "30"},
                               {"selections", "x"},
                               {"pageNum", "1"},
                               {"pageSize", "1"}});
    EXPECT_EQ(Ids(unparsed), ids);
    EXPECT_EQ(unparsed.json["total"], ids.size());
  }
}

// Uses the list answer as the reference for the workbook, then checks a single exported page and
// an export without rows.
TEST_F(ContractRemind, ExportsChooseTheirColumnsByKind) {
  struct Case {
    const char* type;
    // Headers and keys run in parallel: the header at position n titles the column whose list
    // value is under the key at position n. Insert or move entries in both.
    std::vector<std::string> headers;
    std::vector<std::string> keys;
  } cases[] = {
      {"expiring",
       {"合同编号", "合同名称", "合同结束日期", "收付类型", "合同金额", "货币类型",
        "已收(已付)金额", "未收(未付)金额", "合同分类"},
       {"htbh", "htmc", "end_date", "sfklx", "htje", "money_type", "ysyfje", "wswfje", "htfl"}},
      {"ending",
       {"合同编号", "合同名称", "开始日期", "结束日期", "合同分类", "收付类型", "合同金额",
        "货币类型", "结算方式", "签订日期", "合同状态"},
       {"htbh", "htmc", "start_date", "end_date", "htfl", "sfklx", "htje", "money_type", "jsfs",
        "htqdrq", "htzt"}},
      {"starting",
       {"合同编号", "合同名称", "开始日期", "结束日期", "合同分类", "收付类型", "合同金额",
        "货币类型", "结算方式", "签订日期", "合同状态"},
       {"htbh", "htmc", "start_date", "end_date", "htfl", "sfklx", "htje", "money_type", "jsfs",
        "htqdrq", "htzt"}},
  };
  // Tells the comparison which keys hold amounts. One set serves all kinds, although the two
  // payment sums are exported only for "expiring".
  const std::set<std::string> amounts = {"htje", "ysyfje", "wswfje"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ApiAnswer list = List({{"remindType", c.type}, {"remindDays", "30"}, {"selections", mine_}});
    // Asks for a current page of one row, yet the workbook is compared with the full selection: a
    // selection outranks isCurrent as well as the page size.
    ApiAnswer answer = admin_->PostForm("/chart/contractRemind/export", {{"remindType", c.type},
                                                                         {"remindDays", "30"},
                                                                         {"selections", mine_},
                                                                         {"isCurrent", "true"},
                                                                         {"pageNum", "1"},
                                                                         {"pageSize", "1"}});
    // A refusal comes back as JSON, so a null here means that the body is not an error answer and
    // can be read as a workbook.
    ASSERT_TRUE(answer.json.is_null()) << answer.body.substr(0, 300);
    testing_support::ExpectWorkbookMatchesList(answer.body, list.json["rows"], c.headers, c.keys,
                                               amounts);
  }

  // isCurrent true without a selection exports the requested page.
  ApiAnswer page_list =
      List({{"remindType", "ending"}, {"remindDays", "30"}, {"pageNum", "2"}, {"pageSize", "1"}});
  ApiAnswer page = admin_->PostForm("/chart/contractRemind/export", {{"remindType", "ending"},
                                                                     {"remindDays", "30"},
                                                                     {"selections", "all"},
                                                                     {"isCurrent", "true"},
                                                                     {"pageNum", "2"},
                                                                     {"pageSize", "1"}});
  auto page_rows = testing_support::WorkbookRows(page.body);
  ASSERT_TRUE(page_rows.ok()) << page_rows.error();
  // The header row plus the single row of the page.
  ASSERT_EQ(page_rows->size(), 2u);
  // Row 0 holds the headers, so row 1 is the first data row; column 0 is the contract number.
  EXPECT_EQ(excel::CellAt((*page_rows)[1], 0), page_list.json["rows"][0]["htbh"]);

  // The contract without an end date is never in an end-date window.
  ApiAnswer none = admin_->PostForm("/chart/contractRemind/export",
                                    {{"remindType", "ending"},
                                     {"remindDays", "30"},
                                     {"selections", std::to_string(seeded_[2].id)}});
  // The contract selected is number 3, which starts in 20 days and has no end date. With nothing
  // to export, the server answers with a JSON error instead of an empty workbook.
  EXPECT_EQ(none.code(), 500);
  EXPECT_EQ(none.msg(), "没有可导出的合同提醒数据！");
}

}  // namespace
