// The payment summaries over real HTTP: totals per contract, per party pair and per salesperson
// over one seeded set, the expected sums added up here from the seeded amounts; their filters,
// HAVING bounds, selections, paging and workbooks; and the gates of the report routes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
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
using testing_support::ApiClient;
using testing_support::InsertRow;
using testing_support::QueryString;
using testing_support::UniqueName;
using Params = std::vector<std::pair<std::string, std::string>>;

// Amounts in cents, printed as the answers print decimals: "1000", "10.5", "-10.25".
std::string Money(int64_t cents) {
  // The sign is split off first because integer division would lose it for amounts under one unit:
  // -25 / 100 is 0, which would print without a minus.
  std::string sign = cents < 0 ? "-" : "";
  int64_t abs = cents < 0 ? -cents : cents;
  std::string out = sign + std::to_string(abs / 100);
  int64_t fraction = abs % 100;
  if (fraction == 0) return out;
  // Drops the trailing zero: 1050 leaves a fraction of 50 and prints "10.5".
  if (fraction % 10 == 0) return out + "." + std::to_string(fraction / 10);
  // A fraction below 10 needs its leading zero: 1005 prints "10.05", not "10.5".
  return out + "." + (fraction < 10 ? "0" : "") + std::to_string(fraction);
}

// A contract as seeded and as used for the expected sums. Empty texts are stored as empty, which
// the pair report keeps apart from a missing contract.
struct Contract {
  std::string htbh, htjf, htyf, ywy;
  // Integer cents keep the added-up expectations exact; Money turns them into text for both the
  // insert and the comparison.
  int64_t htje = 0;  // cents
};

// A payment record. Its htbh may name a contract that does not exist, in which case it still forms
// a group of its own.
struct Payment {
  int64_t id = 0;
  std::string htbh;
  int64_t sjje = 0, fpje = 0;  // cents
};

// The four amounts of one summary row.
struct Sums {
  int64_t htje = 0, sjje = 0, fpje = 0;
  // False for the group of records whose contract is missing; its contract amount is then 0 and
  // proves nothing about what is owed.
  bool has_contract = true;
  // Negative when more was paid than agreed: contract 3 gives 200000 - 250000 = -50000, printed as
  // "-500".
  int64_t sqje() const { return htje - sjje; }
  int64_t wkpje() const { return htje - fpje; }
};

// The expected answers are built up in the same two steps as the reports: records are first summed
// per contract, then those sums are added up per party pair or salesperson. Adding contract
// amounts per record instead would count them more than once.
class PaymentSums : public testing_support::AdminSuite {
 protected:
  static void SetUpTestSuite() {
    AdminSuite::SetUpTestSuite();
    if (HasFatalFailure()) return;
    s_ = UniqueName("PS");
    // Carries the unique suffix so that the selections and filters on this name cannot catch other
    // data.
    a_ = "A" + s_;
    li_ = "Li" + s_;
    wang_ = "Wang" + s_;
    // Each contract covers one situation: 1 is partly paid by three records, 2 is paid in full, 3
    // is overpaid and has no salesperson, 4 has no payments, and 5 has an empty first party and is
    // fully paid and invoiced.
    contracts_ = {{s_ + "-1", a_, "B", li_, 100000},
                  {s_ + "-2", a_, "B", li_, 50000},
                  {s_ + "-3", a_, "C", "", 200000},
                  {s_ + "-4", a_, "B", li_, 30000},
                  {s_ + "-5", "", "B", wang_, 80000}};
    for (const Contract& c : contracts_) {
      InsertRow("contract", {{"htbh", c.htbh},
                             {"htmc", "名称" + c.htbh},
                             {"htfl", std::string("分类")},
                             {"htje", Money(c.htje)},
                             {"money_type", std::string("人民币")},
                             {"sfklx", std::string("收款")},
                             {"htjf", c.htjf},
                             {"htyf", c.htyf},
                             {"ywy", c.ywy}});
    }
    // Contract 4 has no payment records; the last record names no contract.
    payments_ = {{0, s_ + "-1", 10000, 0},       {0, s_ + "-1", 20000, 0},
                 {0, s_ + "-1", 30000, 0},       {0, s_ + "-2", 50000, 0},
                 {0, s_ + "-3", 250000, 100000}, {0, s_ + "-5", 80000, 80000},
                 {0, s_ + "-9", 7000, 1025}};
    int n = 0;
    // By reference, so the new ids land in payments_, where the tests look them up.
    for (Payment& p : payments_) {
      p.id = InsertRow("payment_history", {{"htbh", p.htbh},
                                           {"sfbh", s_ + "-SF" + std::to_string(++n)},
                                           {"sjje", Money(p.sjje)},
                                           {"fpje", Money(p.fpje)}});
    }
  }
  // Returns null for a number without a contract, such as "-9"; callers use this to recognise the
  // orphan.
  static const Contract* ContractOf(const std::string& htbh) {
    for (const Contract& c : contracts_)
      if (c.htbh == htbh) return &c;
    return nullptr;
  }

  // Per contract number: its amount once and the sums of the records that pass `keep`.
  template <class Keep>
  static std::map<std::string, Sums> PerContract(Keep keep) {
    std::map<std::string, Sums> out;  // byte order, as the binary contract numbers sort
    for (const Payment& p : payments_) {
      // Skipping before the map is touched matters: a contract whose records are all filtered out
      // gets no entry, just as contract 4 without records gets none.
      if (!keep(p)) continue;
      Sums& sums = out[p.htbh];
      const Contract* c = ContractOf(p.htbh);
      sums.has_contract = c != nullptr;
      // Assigned, not added, so the contract amount counts once however many records there are:
      // contract 1 has three records but stays at 100000 cents.
      sums.htje = c ? c->htje : 0;
      sums.sjje += p.sjje;
      sums.fpje += p.fpje;
    }
    return out;
  }
  static std::map<std::string, Sums> PerContract() {
    return PerContract([](const Payment&) { return true; });
  }

  // Expects success for each request made through it; requests that should be refused use the
  // client directly.
  static ApiAnswer List(const std::string& report, Params params) {
    if (std::none_of(params.begin(), params.end(), [](auto& p) { return p.first == "htbh"; }))
      params.emplace_back("htbh", s_);
    params.emplace_back("pageNum", "1");
    params.emplace_back("pageSize", "50");
    ApiAnswer answer = admin_->Get("/chart/" + report + "/list?" + QueryString(params));
    EXPECT_EQ(answer.code(), 200) << answer.body.substr(0, 300);
    return answer;
  }

  // Reads one text column in answer order, so comparisons cover both the members and the sorting
  // of the groups.
  static std::vector<std::string> Column(const ApiAnswer& answer, const char* key) {
    std::vector<std::string> out;
    if (answer.json.is_object() && answer.json["rows"].is_array())
      for (const auto& row : answer.json["rows"]) out.push_back(row[key].get<std::string>());
    return out;
  }

  // Covers the per-contract report, where both differences are "0" without a contract. The pair
  // and salesperson reports treat that case differently and are compared field by field instead.
  static void ExpectSums(const json& row, const Sums& sums) {
    EXPECT_EQ(row["htje"], Money(sums.htje));
    EXPECT_EQ(row["sjje"], Money(sums.sjje));
    EXPECT_EQ(row["fpje"], Money(sums.fpje));
    // A group without a contract has no contract amount to subtract from.
    EXPECT_EQ(row["sqje"], sums.has_contract ? Money(sums.sqje()) : "0");
    EXPECT_EQ(row["wkpje"], sums.has_contract ? Money(sums.wkpje()) : "0");
  }

  static inline std::string s_, a_, li_, wang_;
  static inline std::vector<Contract> contracts_;
  static inline std::vector<Payment> payments_;
};

TEST_F(PaymentSums, PaymentSumTotalsEachContractWithRecords) {
  ApiAnswer answer = List("paymentSum", {});
  std::map<std::string, Sums> expected = PerContract();
  // Five numbers are expected: 1, 2, 3, 5 and the orphan 9. Fatal because the loop indexes the
  // rows.
  ASSERT_EQ(answer.json["rows"].size(), expected.size()) << "contract 4 has no records";
  EXPECT_EQ(answer.json["total"], expected.size());
  size_t i = 0;
  for (const auto& [htbh, sums] : expected) {
    SCOPED_TRACE(htbh);
    const json& row = answer.json["rows"][i++];
    EXPECT_EQ(row["htbh"], htbh);
    // The records were inserted in vector order, so the first match has the lowest id; 0 means
    // none found yet.
    int64_t lowest = 0;
    for (const Payment& p : payments_)
      if (p.htbh == htbh && lowest == 0) lowest = p.id;
    // A group has no id of its own and reports the smallest id among its payment records.
    EXPECT_EQ(row["id"], lowest);
    EXPECT_EQ(row["htmc"], sums.has_contract ? "名称" + htbh : "");
    EXPECT_EQ(row["moneyType"], sums.has_contract ? "人民币" : "");
    ExpectSums(row, sums);
  }
  EXPECT_EQ(testing_support::FirstRowKeys(answer.body),
            (std::vector<std::string>{"id", "htbh", "htmc", "htfl", "htje", "moneyType", "sfklx",
                                      "sjje", "sqje", "fpje", "wkpje"}));
}

TEST_F(PaymentSums, PaymentSumFiltersAndBounds) {
  // Turns a condition on the per-contract sums into the expected contract numbers, in the map's
  // order, which is also the order of the report.
  auto numbers_where = [&](auto keep) {
    std::vector<std::string> out;
    for (const auto& [htbh, sums] : PerContract())
      if (keep(sums)) out.push_back(htbh);
    return out;
  };
  // The bounds on amounts apply to the sums, not to single records. Contract 1 is paid by 100, 200
  // and 300; none of these reaches 500, but their sum of 600 does, so it belongs in the range 500
  // to 1000.
  struct Case {
    const char* what;
    Params params;
    std::vector<std::string> numbers;
  } cases[] = {
      {"contract amount leaves the orphan out",
       {{"htjeBegin", "600"}},
       numbers_where([](const Sums& s) { return s.has_contract && s.htje >= 60000; })},
      {"outstanding from 0: not paid in excess",
       {{"sqjeBegin", "0"}},
       numbers_where([](const Sums& s) { return s.has_contract && s.sqje() >= 0; })},
      {"outstanding up to 0: paid in full or more",
       {{"sqjeEnd", "0"}},
       numbers_where([](const Sums& s) { return s.has_contract && s.sqje() <= 0; })},
      {"not invoiced from 1000", {{"wkpjeBegin", "1000"}}, numbers_where([](const Sums& s) {
         // The bound is inclusive: contract 1 (1000 - 0) and contract 3 (2000 - 1000) both lie
         // exactly on 1000 and are kept.
         return s.has_contract && s.wkpje() >= 100000;
       })},
      {"actual sum range",
       {{"sjjeBegin", "500"}, {"sjjeEnd", "1000"}},
       numbers_where([](const Sums& s) { return s.sjje >= 50000 && s.sjje <= 100000; })},
      {"invoiced sum from 0.01", {{"fpjeBegin", "0.01"}}, numbers_where([](const Sums& s) {
         // One cent, so any invoiced amount passes. The orphan qualifies too, because its own
         // records are summed even without a contract.
         return s.fpje >= 1;
       })},
      {"selection is trimmed",
       {{"selections", " " + s_ + "-1 , " + s_ + "-2 "}},
       {s_ + "-1", s_ + "-2"}},
      {"empty pieces select everything", {{"selections", ", ,"}}, numbers_where([](const Sums&) {
         return true;
       })},
      {"all", {{"selections", "all"}}, numbers_where([](const Sums&) { return true; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ApiAnswer answer = List("paymentSum", c.params);
    EXPECT_EQ(Column(answer, "htbh"), c.numbers);
    EXPECT_EQ(answer.json["total"], c.numbers.size());
  }

  // A payment filter narrows which records are summed.
  std::string first_number = s_ + "-SF1";
  // Exact matching limits the group to a single record, which removes the other two payments from
  // the sum while the contract amount stays whole.
  ApiAnswer one =
      List("paymentSum", {{"sfbh", first_number}, {"seachModle", "2"}, {"htbh", s_ + "-1"}});
  ASSERT_EQ(one.json["rows"].size(), 1u);
  // Only the first record counts: 100 received against 1000 leaves 900 outstanding.
  ExpectSums(one.json["rows"][0],
             PerContract([&](const Payment& p) { return p.id == payments_[0].id; })[s_ + "-1"]);
}

TEST_F(PaymentSums, PagingAppliesToGroups) {
  std::vector<std::string> all;
  for (const auto& entry : PerContract()) all.push_back(entry.first);
  // Page 2 of size 2 must give the third and fourth groups, contracts 3 and 5. Paging over payment
  // records would give contracts 1 and 2 instead.
  ApiAnswer page = admin_->Get("/chart/paymentSum/list?" +
                               QueryString({{"htbh", s_}, {"pageNum", "2"}, {"pageSize", "2"}}));
  EXPECT_EQ(Column(page, "htbh"), (std::vector<std::string>{all[2], all[3]}));
  EXPECT_EQ(page.json["total"], all.size());
  // Page 0 acts as the first page here as well.
  ApiAnswer zero = admin_->Get("/chart/partnerSum/list?" +
                               QueryString({{"htbh", s_}, {"pageNum", "0"}, {"pageSize", "1"}}));
  EXPECT_EQ(zero.json["rows"].size(), 1u);
  // The four party pairs are counted as groups, regardless of the page size.
  EXPECT_EQ(zero.json["total"], 4);
}

TEST_F(PaymentSums, PartnerSumTotalsEachPairOverContracts) {
  // Groups by (htjf, htyf) over the per-contract totals; the orphan's parties are NULL and
  // sort first, the empty party next.
  struct Group {
    // An unset value stands for NULL, the state of a record without a contract. In the groups
    // below both sides are set or both unset.
    std::optional<std::string> htjf, htyf;
    // The two parties joined by a bar, with NULL written as nothing: the orphan becomes "|" and an
    // empty first party "|B".
    std::string unit_key;
  };
  std::vector<Group> groups = {{std::nullopt, std::nullopt, "|"},
                               {"", "B", "|B"},
                               {a_, "B", a_ + "|B"},
                               {a_, "C", a_ + "|C"}};
  auto sums_of = [&](const Group& g) {
    Sums total;
    total.has_contract = g.htjf.has_value();
    for (const auto& [htbh, sums] : PerContract()) {
      const Contract* c = ContractOf(htbh);
      // Party names are compared only if the group has them; the orphan belongs solely to the
      // group with unset parties.
      bool member = c ? (g.htjf && *g.htjf == c->htjf && *g.htyf == c->htyf) : !g.htjf;
      if (!member) continue;
      // Adds amounts already reduced to one per contract. The pair A and B gets 1000 + 500 = 1500
      // against 600 + 500 received; contract 4 shares the pair but has no records, so its 300 is
      // not included.
      total.htje += sums.htje;
      total.sjje += sums.sjje;
      total.fpje += sums.fpje;
    }
    return total;
  };
  ApiAnswer answer = List("partnerSum", {});
  ASSERT_EQ(answer.json["rows"].size(), groups.size());
  EXPECT_EQ(answer.json["total"], groups.size());
  for (size_t i = 0; i < groups.size(); ++i) {
    SCOPED_TRACE(groups[i].unit_key);
    const json& row = answer.json["rows"][i];
    EXPECT_EQ(row["unitKey"], groups[i].unit_key);
    // NULL and empty print alike in this column, so only the sort position and unitKey tell the
    // two groups apart.
    EXPECT_EQ(row["htjf"], groups[i].htjf.value_or(""));
    Sums sums = sums_of(groups[i]);
    EXPECT_EQ(row["htje"], Money(sums.htje));
    EXPECT_EQ(row["sjje"], Money(sums.sjje));
    EXPECT_EQ(row["fpje"], Money(sums.fpje));
    // Computed for the orphan too, unlike in the per-contract report: 0 - 70 gives "-70". This is
    // why the upper bound of 0 tested further down keeps that group.
    EXPECT_EQ(row["sqje"], Money(sums.sqje()));
    EXPECT_EQ(row["wkpje"], Money(sums.wkpje()));
  }

  struct Case {
    const char* what;
    // A JSON array of pairs here, not a comma-separated list. A missing, null or empty side counts
    // as empty text if the other side is filled; only a pair with both sides empty means the NULL
    // group. Input that names no pair selects all of them.
    std::string selections;
    std::vector<std::string> unit_keys;
  } cases[] = {
      {"one pair", json::array({{{"htjf", a_}, {"htyf", "B"}}}).dump(), {a_ + "|B"}},
      {"both empty is the NULL group", R"([{"htjf":"","htyf":""}])", {"|"}},
      {"one side empty compares with the empty text", R"([{"htyf":"B"}])", {"|B"}},
      {"two pairs",
       json::array({{{"htjf", a_}, {"htyf", "C"}}, {{"htjf", nullptr}, {"htyf", "B"}}}).dump(),
       {"|B", a_ + "|C"}},
      {"not JSON selects every pair", "1,2", {"|", "|B", a_ + "|B", a_ + "|C"}},
      {"empty array selects every pair", "[]", {"|", "|B", a_ + "|B", a_ + "|C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Column(List("partnerSum", {{"selections", c.selections}}), "unitKey"), c.unit_keys);
  }
  // Bounds apply to the group sums.
  EXPECT_EQ(Column(List("partnerSum", {{"sqjeEnd", "0"}}), "unitKey"),
            (std::vector<std::string>{"|", "|B", a_ + "|C"}));
}

TEST_F(PaymentSums, SalespersonSumTotalsEachSalesperson) {
  // No salesperson and an empty one form one group: contract 3 and the orphan.
  std::map<std::string, Sums> expected;
  for (const auto& [htbh, sums] : PerContract()) {
    const Contract* c = ContractOf(htbh);
    // The orphan and contract 3 share the empty key, so that group reaches 2000 agreed against
    // 2500 + 70 received, or "-570" outstanding. The map creates each group zeroed on first use.
    Sums& group = expected[c ? c->ywy : ""];
    group.htje += sums.htje;
    group.sjje += sums.sjje;
    group.fpje += sums.fpje;
  }
  ApiAnswer answer = List("salespersonSum", {});
  ASSERT_EQ(answer.json["rows"].size(), expected.size());
  size_t i = 0;
  // The map's order puts the empty name first, then Li, then Wang, matching the order expected of
  // the rows.
  for (const auto& [ywy, sums] : expected) {
    SCOPED_TRACE(ywy);
    const json& row = answer.json["rows"][i++];
    EXPECT_EQ(row["ywy"], ywy);
    EXPECT_EQ(row["sqje"], Money(sums.sqje()));
    EXPECT_EQ(row["wkpje"], Money(sums.wkpje()));
    EXPECT_EQ(row["htje"], Money(sums.htje));
    EXPECT_EQ(row["sjje"], Money(sums.sjje));
  }
  struct Case {
    const char* what;
    // Selections are split at commas and compared as they stand. ",Li" yields an empty piece that
    // selects the group without a salesperson, and a leading blank finds nothing, whereas the
    // per-contract report trims its pieces.
    Params params;
    std::vector<std::string> names;
  } cases[] = {
      {"leading comma adds the group without salesperson", {{"selections", "," + li_}}, {"", li_}},
      {"pieces are not trimmed", {{"selections", " " + li_}}, {}},
      {"salesperson filter", {{"ywy", wang_}}, {wang_}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ApiAnswer listed = List("salespersonSum", c.params);
    EXPECT_EQ(Column(listed, "ywy"), c.names);
    EXPECT_EQ(listed.json["total"], c.names.size());
  }
}

TEST_F(PaymentSums, ExportsHoldTheListedGroups) {
  // The same five amount columns occur in all three reports.
  const std::set<std::string> amounts = {"htje", "sjje", "sqje", "fpje", "wkpje"};
  struct Case {
    const char* report;
    std::vector<std::string> headers;
    // Parallel to the headers, position by position. The helper columns id and unitKey are not
    // exported; the pair report writes its two parties as separate columns.
    std::vector<std::string> keys;
    const char* no_rows;
  } cases[] = {
      {"paymentSum",
       {"合同编号", "合同名称", "合同分类", "合同金额", "货币类型", "收付类型", "实际金额",
        "所欠金额", "发票金额", "未开票金额"},
       {"htbh", "htmc", "htfl", "htje", "moneyType", "sfklx", "sjje", "sqje", "fpje", "wkpje"},
       "没有可导出的合同收付款汇总数据！"},
      {"partnerSum",
       {"合同甲方", "合同乙方", "合同分类", "合同金额", "货币类型", "收付类型", "实际金额",
        "所欠金额", "发票金额", "未开票金额"},
       {"htjf", "htyf", "htfl", "htje", "moneyType", "sfklx", "sjje", "sqje", "fpje", "wkpje"},
       "没有可导出的往来单位收付款汇总数据！"},
      {"salespersonSum",
       {"业务员", "合同分类", "合同金额", "货币类型", "收付类型", "实际金额", "所欠金额",
        "发票金额", "未开票金额"},
       {"ywy", "htfl", "htje", "moneyType", "sfklx", "sjje", "sqje", "fpje", "wkpje"},
       "没有可导出的业务员业绩汇总数据！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    ApiAnswer list = List(c.report, {});
    // Exports all groups for the suite's prefix, the same rows the list shows on its page of 50.
    ApiAnswer answer = admin_->PostForm("/chart/" + std::string(c.report) + "/export",
                                        {{"htbh", s_}, {"isCurrent", "false"}});
    // A JSON answer would be an error; null shows that a file was sent.
    ASSERT_TRUE(answer.json.is_null()) << answer.body.substr(0, 300);
    auto disposition = answer.headers.find("Content-Disposition");
    // Fatal because the iterator is dereferenced right after.
    ASSERT_NE(disposition, answer.headers.end());
    EXPECT_TRUE(std::regex_match(
        disposition->second,
        std::regex("attachment; filename=\"" + std::string(c.report) + "_\\d{13}\\.xlsx\"")));
    testing_support::ExpectWorkbookMatchesList(answer.body, list.json["rows"], c.headers, c.keys,
                                               amounts);
    // No contract number contains this value, so the group query is empty and the report must
    // answer with its own message instead of a workbook.
    ApiAnswer none =
        admin_->PostForm("/chart/" + std::string(c.report) + "/export", {{"htbh", s_ + "-none"}});
    EXPECT_EQ(none.code(), 500);
    EXPECT_EQ(none.msg(), c.no_rows);
  }
}

TEST_F(PaymentSums, ReportRoutesPassTheirGates) {
  const std::string password = "chart-gates-pass";
  // The role holds a single permission, the one for listing payment records, so each other route
  // shows whether it demands a permission of its own.
  int64_t role = testing_support::CreateRole(
      UniqueName("chart_role_"), {testing_support::MenuIdByPerms("chart:paymentInfo:list")});
  std::string name = UniqueName("chart_user_");
  testing_support::CreateUser(name, password, {role});
  ApiClient user;
  // An empty login result means there is no session, and the codes below would then say nothing
  // about permissions.
  ASSERT_FALSE(user.Login(name, password).empty());
  struct Case {
    std::string method, path;
    // 601 marks a logged-in user without the needed permission. The pair and salesperson lists
    // answer 200 to this role although their exports refuse it, while the per-contract list
    // refuses it as well.
    int code;
  } cases[] = {
      {"GET", "/chart/paymentInfo/list", 200},    {"POST", "/chart/paymentInfo/export", 601},
      {"GET", "/chart/paymentSum/list", 601},     {"POST", "/chart/paymentSum/export", 601},
      {"GET", "/chart/partnerSum/list", 200},     {"POST", "/chart/partnerSum/export", 601},
      {"GET", "/chart/salespersonSum/list", 200}, {"POST", "/chart/salespersonSum/export", 601},
      {"GET", "/chart/executionInfo/list", 601},  {"GET", "/chart/amendmentInfo/list", 601},
      {"GET", "/chart/breachInfo/list", 601},     {"GET", "/chart/claimInfo/list", 601},
      {"GET", "/chart/contractRemind/list", 601}, {"POST", "/chart/contractRemind/export", 601},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The exports ask for a number that matches nothing. A route that let the user through would
    // answer 500 for lack of rows, which cannot be mistaken for the expected 601.
    ApiAnswer answer = c.method == "GET"
                           ? user.Get(c.path + "?htbh=" + s_ + "&pageNum=1&pageSize=1")
                           : user.PostForm(c.path, {{"htbh", s_ + "-none"}});
    EXPECT_EQ(answer.code(), c.code) << answer.body.substr(0, 200);
  }
  // Without a login even a list that the restricted user may read answers 401, so being open to
  // any permission is not the same as being public.
  ApiClient anonymous;
  EXPECT_EQ(anonymous.Get("/chart/partnerSum/list").code(), 401);
}

}  // namespace
