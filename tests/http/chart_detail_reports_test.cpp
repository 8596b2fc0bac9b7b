// The five detail reports over real HTTP: one seeded set of contracts with linked records,
// listed with every kind of filter, the selection and paging rules, and exported workbooks read
// back and compared with the list.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/api_test_support.h"
#include "support/report_seed.h"

namespace {

using nlohmann::json;
using testing_support::ApiAnswer;
using testing_support::InsertRow;
using testing_support::QueryString;
using testing_support::UniqueName;
using Params = std::vector<std::pair<std::string, std::string>>;

// One seeded payment record, as the test computes the expected rows from it.
struct Payment {
  // Stays 0 until the record is inserted, then holds the id that the expected lists are built
  // from.
  int64_t id = 0;
  std::string htbh;
  // Whole units, so the range test can compare them as plain integers.
  int sjje = 0;
  int fpje = 0;
  // Written year-month-day, so comparing the strings orders them as dates. Empty means that the
  // column is left out of the insert.
  std::string sfrq;
  // "备注50a" contains 50 and "50" equals it; the pair separates substring matching from exact
  // matching.
  std::string remarks;
};

// The five reports are tested against one set of rows, inserted once and only read afterwards.
// Expected ids come from the vectors kept here, so the order of the inserts matters: several tests
// address rows by position.
class DetailReports : public testing_support::AdminSuite {
 protected:
  static void SetUpTestSuite() {
    AdminSuite::SetUpTestSuite();
    // Stops before seeding if the base setup failed, because a fatal assertion there does not end
    // this function.
    if (HasFatalFailure()) return;
    // Begins each seeded contract number, so a substring filter on it isolates this suite's rows
    // from other data.
    p_ = UniqueName("RD");
    // The only contract with htsfgd set to 1; the archive filter tells it from contract 2. The
    // amount has a trailing zero on purpose: the list is expected to print it as "1000.5".
    InsertRow("contract", {{"htbh", p_ + "-1"},
                           {"htmc", "甲工程" + p_},
                           {"htfl", "工程/土建"},
                           {"htje", std::string("1000.50")},
                           {"money_type", std::string("人民币")},
                           {"sfklx", std::string("收款")},
                           {"htjf", std::string("甲方A")},
                           {"htyf", std::string("乙方B")},
                           {"htzt", std::string("执行中")},
                           {"zrbm", std::string("工程部")},
                           {"htsfgd", int64_t{1}}});
    // Differs from contract 1 in currency, amount and htsfgd, so each of those filters can
    // separate the two.
    InsertRow("contract", {{"htbh", p_ + "-2"},
                           {"htmc", "乙服务" + p_},
                           {"htfl", std::string("服务")},
                           {"htje", std::string("500")},
                           {"money_type", std::string("美元")},
                           {"sfklx", std::string("付款")},
                           {"htsfgd", int64_t{0}}});
    // Three records on contract 1, one on contract 2, one whose contract does not exist.
    payments_ = {{0, p_ + "-1", 100, 50, "2026-01-10", "备注50a"},
                 {0, p_ + "-1", 200, 0, "2026-02-10", "50"},
                 {0, p_ + "-1", 300, 300, "2026-03-10", "无"},
                 {0, p_ + "-2", 400, 100, "2026-04-10", ""},
                 {0, p_ + "-9", 50, 0, "", ""}};
    int n = 0;
    // Iterates by reference so that the new id is stored in the vector itself.
    for (Payment& p : payments_) {
      testing_support::Columns columns = {{"htbh", p.htbh},
                                          {"sfbh", p_ + "-SF" + std::to_string(++n)},
                                          {"jsfs", std::string("现金")},
                                          {"sjje", std::to_string(p.sjje)},
                                          {"fpje", std::to_string(p.fpje)},
                                          {"remarks", p.remarks},
                                          {"lrr", std::string("张三")},
                                          {"lrrq", std::string("2026-05-01")}};
      // The fifth record has no payment date and must be listed with null, not with an empty text.
      if (!p.sfrq.empty()) columns.emplace_back("sfrq", p.sfrq);
      p.id = InsertRow("payment_history", columns);
    }
    // Elements of a braced list are evaluated left to right, so position 0 is the row on contract
    // 1 and position 1 the row on contract 2. The archive test relies on these positions.
    executions_ = {
        InsertRow("contract_execution", {{"htbh", p_ + "-1"},
                                         {"zxrq", std::string("2026-01-05")},
                                         {"zxjd", std::string("50%")},
                                         {"zrr", std::string("李四")}}),
        InsertRow("contract_execution", {{"htbh", p_ + "-2"}, {"zxjd", std::string("100%")}})};
    // The second amendment names contract 9, which is never inserted. It shows how a report treats
    // a row without a contract.
    amendments_ = {InsertRow("contract_amendment", {{"htbh", p_ + "-1"},
                                                    {"bgbh", p_ + "-BG1"},
                                                    {"bgxm", std::string("金额")},
                                                    {"bgrq", std::string("2026-01-02")}}),
                   InsertRow("contract_amendment", {{"htbh", p_ + "-9"}, {"bgbh", p_ + "-BG2"}})};
    breaches_ = {InsertRow("contract_breach", {{"htbh", p_ + "-1"},
                                               {"wybh", p_ + "-WY1"},
                                               {"dfdsr", std::string("乙方B")},
                                               {"wyje", std::string("12.5")}})};
    // Hangs on contract 2, so the claim report's first row shows htsfgd as false, where the other
    // reports with that column show true.
    claims_ = {InsertRow("contract_claim", {{"htbh", p_ + "-2"},
                                            {"spbh", p_ + "-SP1"},
                                            {"spje", std::string("7")},
                                            {"sprq", std::string("2026-05-01")}})};
  }
  // One list page of the report, filtered to this suite's contract numbers unless htbh is given.
  static ApiAnswer List(const std::string& report, Params params) {
    // Looks only for the key, so a test that passes its own htbh keeps exactly that value,
    // whatever it is.
    if (std::none_of(params.begin(), params.end(), [](auto& p) { return p.first == "htbh"; }))
      params.emplace_back("htbh", p_);
    // One page of 50 holds all the seeded rows. Tests of paging build their own request instead,
    // as a second pageNum would be added here.
    params.emplace_back("pageNum", "1");
    params.emplace_back("pageSize", "50");
    return admin_->Get("/chart/" + report + "/list?" + QueryString(params));
  }

  // httplib::Params is a multimap, in which emplace would add a second htbh beside the caller's;
  // hence the lookup first. Unlike List, it adds no paging fields, so each export test states what
  // it needs.
  static ApiAnswer Export(const std::string& report, httplib::Params form) {
    if (form.find("htbh") == form.end()) form.emplace("htbh", p_);
    return admin_->PostForm("/chart/" + report + "/export", form);
  }

  static std::vector<int64_t> Ids(const ApiAnswer& answer) {
    std::vector<int64_t> ids;
    // The success check sits here and not in List, so that List can also fetch answers that are
    // meant to fail.
    EXPECT_EQ(answer.code(), 200) << answer.body.substr(0, 300);
    if (!answer.json.is_object() || !answer.json["rows"].is_array()) return ids;
    for (const auto& row : answer.json["rows"]) ids.push_back(row["id"].get<int64_t>());
    return ids;
  }

  // The ids of the seeded payments that pass `keep`, in id order.
  template <class Keep>
  static std::vector<int64_t> PaymentIds(Keep keep) {
    // The records were inserted in vector order, so walking the vector gives the order expected of
    // the list.
    std::vector<int64_t> ids;
    for (const Payment& p : payments_)
      if (keep(p)) ids.push_back(p.id);
    return ids;
  }

  static inline std::string p_;
  static inline std::vector<Payment> payments_;
  static inline std::vector<int64_t> executions_, amendments_, breaches_, claims_;
};

TEST_F(DetailReports, PaymentInfoListsEveryRecordWithItsContract) {
  ApiAnswer answer = List("paymentInfo", {});
  // Includes the record on the missing contract 9: the report starts from payment records and does
  // not drop those without a contract.
  EXPECT_EQ(Ids(answer), PaymentIds([](const Payment&) { return true; }));
  EXPECT_EQ(answer.json["total"], 5);

  // Record 1 joined with contract 1, so its fields come from both tables.
  const json& first = answer.json["rows"][0];
  // Checked against the raw body because nlohmann::json sorts keys by default, which would hide
  // the order the server wrote.
  EXPECT_EQ(testing_support::FirstRowKeys(answer.body),
            (std::vector<std::string>{"id", "htbh", "htmc", "htfl", "htje", "moneyType", "sfklx",
                                      "sfbh", "jsfs", "sfrq", "fpje", "sjje", "remarks", "lrr",
                                      "lrrq", "xgr", "xgrq"}));
  EXPECT_EQ(first["htbh"], p_ + "-1");
  EXPECT_EQ(first["htmc"], "甲工程" + p_);
  EXPECT_EQ(first["htfl"], "工程/土建");
  // Seeded as "1000.50": decimals are listed without trailing zeros.
  EXPECT_EQ(first["htje"], "1000.5");
  EXPECT_EQ(first["moneyType"], "人民币");
  EXPECT_EQ(first["sfklx"], "收款");
  EXPECT_EQ(first["sfrq"], "2026-01-10");
  EXPECT_EQ(first["fpje"], "50");
  EXPECT_EQ(first["sjje"], "100");
  EXPECT_EQ(first["lrrq"], "2026-05-01");
  // The column was never seeded. A date without a value is null, while texts are empty and amounts
  // "0".
  EXPECT_TRUE(first["xgrq"].is_null());

  // The record without a contract is listed with the contract's columns at their zero.
  const json& orphan = answer.json["rows"][4];
  // Row 4 is the record on contract 9, last in id order.
  EXPECT_EQ(orphan["htmc"], "");
  EXPECT_EQ(orphan["htje"], "0");
  EXPECT_EQ(orphan["moneyType"], "");
  EXPECT_TRUE(orphan["sfrq"].is_null());
}

// Only seachModle "2" asks for an exact match; "1", "22" and an empty value all mean substring.
// The cases without the parameter, such as the one on remarks, also match substrings.
TEST_F(DetailReports, TextFiltersFollowTheMatchingMode) {
  auto all = [](const Payment&) { return true; };
  auto on_first = [&](const Payment& p) { return p.htbh == p_ + "-1"; };
  struct Case {
    // Names the case in failure messages only.
    const char* what;
    Params params;
    // Computed from the seeded records when the table is built, so the expectations follow changes
    // to the seed data.
    std::vector<int64_t> ids;
  } cases[] = {
      {"exact number", {{"seachModle", "2"}, {"htbh", p_ + "-1"}}, PaymentIds(on_first)},
      {"trailing blank is another number", {{"seachModle", "2"}, {"htbh", p_ + "-1 "}}, {}},
      {"exact prefix matches nothing", {{"seachModle", "2"}, {"htbh", p_}}, {}},
      {"mode 1 is substring", {{"seachModle", "1"}, {"htbh", p_}}, PaymentIds(all)},
      {"empty mode is substring", {{"seachModle", ""}, {"htbh", p_}}, PaymentIds(all)},
      {"mode 22 is substring", {{"seachModle", "22"}, {"htbh", p_}}, PaymentIds(all)},
      {"percent stays a wildcard", {{"remarks", "50%"}}, PaymentIds([](const Payment& p) {
         // Records 1 and 2 contain 50 but no percent sign. They match only because the percent in
         // the filter acts as a LIKE wildcard instead of being escaped.
         return p.remarks.find("50") != std::string::npos;
       })},
      {"exact remark",
       {{"seachModle", "2"}, {"htbh", p_ + "-1"}, {"remarks", "50"}},
       PaymentIds([&](const Payment& p) { return on_first(p) && p.remarks == "50"; })},
      {"contract text leaves the orphan out", {{"htmc", p_}}, PaymentIds([&](const Payment& p) {
         // A record without a contract has no contract name to match, so any filter on that name
         // drops it: four of the five records remain.
         return p.htbh != p_ + "-9";
       })},
      {"currency", {{"moneyType", "美元"}}, PaymentIds([&](const Payment& p) {
         // Only contract 2 is in this currency, and it has a single payment record.
         return p.htbh == p_ + "-2";
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases without htbh get the suite's prefix from List, which keeps foreign rows out of the
    // exact comparison.
    ApiAnswer answer = List("paymentInfo", c.params);
    EXPECT_EQ(Ids(answer), c.ids);
    EXPECT_EQ(answer.json["total"], c.ids.size());
  }
}

// Bounds are inclusive and either side may be left out. The amounts 150 to 300 keep the records of
// 200 and 300, the second lying exactly on the upper bound.
TEST_F(DetailReports, RangesCompareAmountsAndDates) {
  struct Case {
    const char* what;
    Params params;
    std::vector<int64_t> ids;
  } cases[] = {
      {"actual amount",
       {{"sjjeBegin", "150"}, {"sjjeEnd", "300"}},
       PaymentIds([](const Payment& p) { return p.sjje >= 150 && p.sjje <= 300; })},
      {"invoiced up to 0", {{"fpjeEnd", "0"}}, PaymentIds([](const Payment& p) {
         // A bound of 0 is a real bound, not a missing one: only records 2 and 5, with nothing
         // invoiced, pass.
         return p.fpje <= 0;
       })},
      {"contract amount leaves the orphan out",
       {{"htjeBegin", "600"}},
       PaymentIds([&](const Payment& p) { return p.htbh == p_ + "-1"; })},
      {"payment date",
       {{"sfrqBegin", "2026-02-01"}, {"sfrqEnd", "2026-03-31"}},
       PaymentIds([](const Payment& p) {
         // The explicit test for an empty date mirrors the database, where a null date satisfies
         // no range. Records 2 and 3 remain.
         return !p.sfrq.empty() && p.sfrq >= "2026-02-01" && p.sfrq <= "2026-03-31";
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Ids(List("paymentInfo", c.params)), c.ids);
  }
}

TEST_F(DetailReports, SelectionsNarrowTheRowsButKeepCountingAndPaging) {
  std::vector<int64_t> all = PaymentIds([](const Payment&) { return true; });
  // Mixes a blank before an id and a piece that is no number. The blank must be ignored and the
  // "x" dropped, leaving the third and fifth records.
  std::string two = std::to_string(all[2]) + ", " + std::to_string(all[4]) + ",x";
  struct Case {
    // The value "all", an empty text and texts from which no id can be read, such as "ALL" or
    // "x,y", all leave the list unrestricted.
    std::string selections;
    std::vector<int64_t> ids;
  } cases[] = {{"all", all},  {"", all},    {"ALL", all},
               {" all", all}, {"x,y", all}, {two, {all[2], all[4]}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selections);
    ApiAnswer answer = List("paymentInfo", {{"selections", c.selections}});
    EXPECT_EQ(Ids(answer), c.ids);
    EXPECT_EQ(answer.json["total"], c.ids.size());
  }
  // Two rows are selected, so page 2 of size 10 starts past the end: no rows, but a total of 2. In
  // these reports a selection acts as a filter and paging still applies.
  ApiAnswer second = admin_->Get(
      "/chart/paymentInfo/list?" +
      QueryString({{"htbh", p_}, {"selections", two}, {"pageNum", "2"}, {"pageSize", "10"}}));
  EXPECT_EQ(Ids(second), std::vector<int64_t>{});
  EXPECT_EQ(second.json["total"], 2);
}

TEST_F(DetailReports, PagingNeverSkipsBelowTheFirstRow) {
  std::vector<int64_t> all = PaymentIds([](const Payment&) { return true; });
  // Page 2 of size 2 skips two rows and gives the third and fourth records; page 3 holds only the
  // fifth. Pages 0 and -3 act like page 1.
  struct Case {
    const char* page_num;
    const char* page_size;
    std::vector<int64_t> ids;
  } cases[] = {{"2", "2", {all[2], all[3]}},  {"3", "2", {all[4]}}, {"1", "2", {all[0], all[1]}},
               {"0", "2", {all[0], all[1]}},  // no negative OFFSET reaches the database
               {"-3", "2", {all[0], all[1]}}, {"", "", {}}};  // empty counts as 0: no rows, the
                                                              // total still counted
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page_num) + "/" + c.page_size);
    // Built by hand because List would append its own page number and size.
    ApiAnswer answer = admin_->Get(
        "/chart/paymentInfo/list?" +
        QueryString({{"htbh", p_}, {"pageNum", c.page_num}, {"pageSize", c.page_size}}));
    EXPECT_EQ(Ids(answer), c.ids);
    EXPECT_EQ(answer.json["total"], 5);
  }
  // Values that are not whole numbers are refused. The HTTP status stays 200 and the failure is
  // carried by the code in the JSON body.
  for (const char* bad : {"pageNum=x", "pageSize=1.5"}) {
    SCOPED_TRACE(bad);
    ApiAnswer answer = admin_->Get(std::string("/chart/paymentInfo/list?") + bad);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.code(), 500);
  }
}

// Runs each filter value against two reports, since the flag belongs to the contract and not to
// the listed record.
TEST_F(DetailReports, ArchiveFilterTestsTheContract) {
  struct Case {
    const char* what;
    Params params;
    std::vector<int64_t> executions;
    // The amendment on the missing contract appears only without the filter. It has no flag to
    // compare, so neither true nor false finds it.
    std::vector<int64_t> amendments;
  } cases[] = {
      {"absent", {}, executions_, amendments_},
      {"true", {{"htsfgd", "true"}}, {executions_[0]}, {amendments_[0]}},
      {"1", {{"htsfgd", "1"}}, {executions_[0]}, {amendments_[0]}},
      {"false", {{"htsfgd", "false"}}, {executions_[1]}, {}},
      {"empty counts as false", {{"htsfgd", ""}}, {executions_[1]}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Ids(List("executionInfo", c.params)), c.executions);
    EXPECT_EQ(Ids(List("amendmentInfo", c.params)), c.amendments);
  }
  // A text that is no boolean is refused instead of being read as false, and the answer carries no
  // rows at all.
  ApiAnswer bad = List("executionInfo", {{"htsfgd", "是"}});
  EXPECT_EQ(bad.code(), 500);
  EXPECT_FALSE(bad.json.contains("rows"));
}

// Checks per report the ids, the column order and a few values of the first row, which together
// show that each route reads its own table and columns.
TEST_F(DetailReports, EachReportListsItsOwnTable) {
  struct Case {
    const char* report;
    std::vector<int64_t> ids;
    std::vector<std::string> keys;
    // A sample of the first row, not all of it. A nullptr stands for JSON null, the expected form
    // of a date without a value.
    std::vector<std::pair<std::string, json>> first;
  } cases[] = {
      {"executionInfo",
       executions_,
       {"id", "htbh", "htmc", "htfl", "htje", "htzt", "htsfgd", "zxrq", "zxjd", "zrr", "htzxqksm",
        "lrr", "lrrq", "xgr", "xgrq"},
       {{"htzt", "执行中"},
        {"htsfgd", true},
        {"zxrq", "2026-01-05"},
        {"zxjd", "50%"},
        {"zrr", "李四"},
        {"htje", "1000.5"}}},
      {"amendmentInfo",
       amendments_,
       {"id",   "htbh", "htmc", "htje", "htsfgd", "bgbh",    "bgrq", "bgxm", "bgq", "bgh",
        "bgsm", "sqr",  "sqrq", "pzr",  "pzrq",   "remarks", "lrr",  "lrrq", "xgr", "xgrq"},
       {{"bgbh", p_ + "-BG1"}, {"bgrq", "2026-01-02"}, {"bgxm", "金额"}, {"htsfgd", true}}},
      {"breachInfo",
       breaches_,
       {"id", "htbh", "htmc", "htje", "htsfgd", "wybh", "dfdsr", "htjd", "wyje", "wyyy", "clcx",
        "cljg", "wyksrq", "wyjsrq", "remarks", "lrr", "lrrq", "xgr", "xgrq"},
       {{"wybh", p_ + "-WY1"}, {"dfdsr", "乙方B"}, {"wyje", "12.5"}, {"wyksrq", nullptr}}},
      {"claimInfo",
       claims_,
       {"id", "htbh", "htmc", "htje", "htsfgd", "spbh", "sprq", "spyj", "spfs", "spje", "spyy",
        "remarks", "lrr", "lrrq", "xgr", "xgrq"},
       {{"spbh", p_ + "-SP1"},
        {"spje", "7"},
        {"sprq", "2026-05-01"},
        {"htsfgd", false},
        {"htje", "500"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    ApiAnswer answer = List(c.report, {});
    // Fatal because row 0 is read next.
    ASSERT_EQ(Ids(answer), c.ids);
    const json& row = answer.json["rows"][0];
    EXPECT_EQ(testing_support::FirstRowKeys(answer.body), c.keys);
    for (const auto& [key, value] : c.first) EXPECT_EQ(row[key], value) << key;
  }
  // The amendment whose contract is missing keeps its own columns, the contract's are zero.
  ApiAnswer amendments = List("amendmentInfo", {});
  EXPECT_EQ(amendments.json["rows"][1]["htmc"], "");
  EXPECT_EQ(amendments.json["rows"][1]["htje"], "0");
  // The list shows false as the zero value, yet filtering on false does not return this row: the
  // filter tests the missing contract's flag, not the value shown.
  EXPECT_EQ(amendments.json["rows"][1]["htsfgd"], false);
}

// Compares each workbook with the list answer for the same filter, so the list, already checked
// against the seeded data elsewhere, is the reference.
TEST_F(DetailReports, ExportsHoldTheListedRows) {
  struct Case {
    const char* report;
    std::vector<std::string> headers;
    // Parallel to the headers, position by position. The id and htsfgd are listed but not
    // exported, so they do not appear here.
    std::vector<std::string> keys;
    // Keys whose cells are compared as amounts: the workbook prints two decimals ("500.00") where
    // the list prints "500".
    std::set<std::string> amounts;
  } cases[] = {
      {"paymentInfo",
       {"合同编号", "合同名称", "合同分类", "合同金额", "货币类型", "收付类型", "收付编号",
        "结算方式", "收付日期", "发票金额", "实际金额", "备注", "录入人", "录入日期", "修改人",
        "修改日期"},
       {"htbh", "htmc", "htfl", "htje", "moneyType", "sfklx", "sfbh", "jsfs", "sfrq", "fpje",
        "sjje", "remarks", "lrr", "lrrq", "xgr", "xgrq"},
       {"htje", "fpje", "sjje"}},
      {"executionInfo",
       {"合同编号", "合同名称", "合同分类", "合同金额", "合同状态", "执行日期", "执行进度",
        "执行责任人", "执行情况说明", "录入人", "录入日期", "修改人", "修改日期"},
       {"htbh", "htmc", "htfl", "htje", "htzt", "zxrq", "zxjd", "zrr", "htzxqksm", "lrr", "lrrq",
        "xgr", "xgrq"},
       {"htje"}},
      {"amendmentInfo",
       {"合同编号", "合同名称", "合同金额", "变更编号", "变更日期", "变更项目", "变更前", "变更后",
        "变更说明", "申请人", "申请日期", "批准人", "批准日期", "备注", "录入人", "录入日期",
        "修改人", "修改日期"},
       {"htbh", "htmc", "htje", "bgbh", "bgrq", "bgxm", "bgq", "bgh", "bgsm", "sqr", "sqrq", "pzr",
        "pzrq", "remarks", "lrr", "lrrq", "xgr", "xgrq"},
       {"htje"}},
      {"breachInfo",
       {"合同编号", "合同名称", "合同金额", "违约编号", "对方当事人", "合同阶段", "违约金额",
        "违约原因", "处理程序", "处理结果", "违约开始时间", "违约结束时间", "备注", "录入人",
        "录入日期", "修改人", "修改日期"},
       {"htbh", "htmc", "htje", "wybh", "dfdsr", "htjd", "wyje", "wyyy", "clcx", "cljg", "wyksrq",
        "wyjsrq", "remarks", "lrr", "lrrq", "xgr", "xgrq"},
       {"htje", "wyje"}},
      {"claimInfo",
       {"合同编号", "合同名称", "合同金额", "索赔编号", "索赔日期", "索赔依据", "索赔方式",
        "索赔金额", "索赔原因", "备注", "录入人", "录入日期", "修改人", "修改日期"},
       {"htbh", "htmc", "htje", "spbh", "sprq", "spyj", "spfs", "spje", "spyy", "remarks", "lrr",
        "lrrq", "xgr", "xgrq"},
       {"htje", "spje"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    ApiAnswer list = List(c.report, {});
    // With isCurrent false the page size of 1 must be ignored and all the filtered rows exported.
    ApiAnswer answer =
        Export(c.report, {{"isCurrent", "false"}, {"pageNum", "1"}, {"pageSize", "1"}});
    ASSERT_EQ(answer.status, 200);
    // Errors arrive as JSON, so a null shows that the body holds a file; the start of the body is
    // printed if it does not.
    ASSERT_TRUE(answer.json.is_null()) << answer.body.substr(0, 300);
    auto disposition = answer.headers.find("Content-Disposition");
    // Fatal because the iterator is dereferenced below.
    ASSERT_NE(disposition, answer.headers.end());
    // regex_match has to cover the whole header value: the report's name, an underscore, exactly
    // 13 digits and the extension, with nothing after the closing quote.
    EXPECT_TRUE(std::regex_match(
        disposition->second,
        std::regex("attachment; filename=\"" + std::string(c.report) + "_\\d{13}\\.xlsx\"")))
        << disposition->second;
    testing_support::ExpectWorkbookMatchesList(answer.body, list.json["rows"], c.headers, c.keys,
                                               c.amounts);
  }
}

TEST_F(DetailReports, ExportOfTheCurrentPageAndOfNothing) {
  std::vector<int64_t> all = PaymentIds([](const Payment&) { return true; });
  // Page 2 of size 2 holds records 3 and 4.
  ApiAnswer page =
      Export("paymentInfo", {{"isCurrent", "true"}, {"pageNum", "2"}, {"pageSize", "2"}});
  auto rows = testing_support::WorkbookRows(page.body);
  ASSERT_TRUE(rows.ok()) << rows.error() << page.body.substr(0, 200);
  // One header row and two data rows; fatal because both data rows are read below.
  ASSERT_EQ(rows->size(), 3u);
  // Column 6 is the payment number, the seventh exported key.
  EXPECT_EQ(excel::CellAt((*rows)[1], 6), p_ + "-SF3");
  EXPECT_EQ(excel::CellAt((*rows)[2], 6), p_ + "-SF4");
  // Column 3 is the contract amount. Record 4 belongs to contract 2, whose 500 is written with two
  // decimals in the workbook.
  EXPECT_EQ(excel::CellAt((*rows)[2], 3), "500.00");

  struct Case {
    const char* report;
    const char* message;
  } cases[] = {{"paymentInfo", "没有可导出的合同收付款明细数据！"},
               {"executionInfo", "没有可导出的合同执行情况数据！"},
               {"amendmentInfo", "没有可导出的合同变更情况数据！"},
               {"breachInfo", "没有可导出的合同违约情况数据！"},
               {"claimInfo", "没有可导出的合同索赔情况数据！"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    // Passing htbh keeps Export from adding the suite's prefix, which would match rows. No
    // contract number contains this value, so the result is empty.
    ApiAnswer none = Export(c.report, {{"htbh", p_ + "-none"}});
    EXPECT_EQ(none.status, 200);
    EXPECT_EQ(none.code(), 500);
    // Each report has its own message, so a route wired to the wrong report would show up here.
    EXPECT_EQ(none.msg(), c.message);
  }
  // The flag must be a readable boolean; "yes" is refused although the filter alone would have
  // matched rows.
  ApiAnswer bad = Export("paymentInfo", {{"isCurrent", "yes"}});
  EXPECT_EQ(bad.code(), 500);
}

}  // namespace
