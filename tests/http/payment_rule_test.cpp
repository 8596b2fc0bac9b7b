// The payment amount rule over real HTTP: a contract's actual amounts may not pass its amount,
// also when two payments race; the sum route; the JSON forms of the amounts.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "framework/dal/gorm.h"
#include "support/api_test_support.h"
#include "support/api_test_support.h"

namespace {

using nlohmann::json;
using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::UniqueName;

constexpr const char* kAddPath = "/files/paymentHistory/addPaymentHistory";
constexpr const char* kUpdatePath = "/files/paymentHistory/updatePaymentHistory";
// Both refusals end just before the remaining amount, which the tests append with two decimals,
// such as 200.00.
constexpr const char* kCreateRefused =
    "新增收付款记录失败！实际金额不能超过未收(未付)金额，未收(未付)金额为：";
constexpr const char* kUpdateRefused =
    "修改收付款记录失败！实际金额不能超过未收(未付)金额，未收(未付)金额为：";

// Amounts are passed as text, so a value like 0.3 reaches the database without a detour through a
// binary double.
void CreateContract(const std::string& htbh, const std::string& htje) {
  auto inserted = dal::GormDb()->Exec("INSERT INTO contract (htbh, htje) VALUES (?, ?)",
                                      dal::MakeArgs(htbh, htje));
  ASSERT_TRUE(inserted.ok()) << inserted.error();
}

// Goes past the route and its amount rule, so a test can set up a contract whose payments already
// exceed it. Gives the new id, or 0 after a failed insert.
int64_t StorePayment(const std::string& htbh, const std::string& sjje) {
  auto inserted =
      dal::GormDb()->Exec("INSERT INTO payment_history (htbh, sfbh, sjje) VALUES (?, ?, ?)",
                          dal::MakeArgs(htbh, UniqueName("SF-p"), sjje));
  EXPECT_TRUE(inserted.ok()) << inserted.error();
  return inserted.ok() ? static_cast<int64_t>(inserted->last_insert_id) : 0;
}

// The stored sum as the database prints it.
std::string StoredSum(const std::string& htbh) {
  // SUM over no rows is NULL, and COALESCE turns it into 0.00. The sum is compared as text, which
  // keeps the comparison exact.
  auto set = dal::GormDb()->Query(
      "SELECT COALESCE(SUM(sjje), 0.00) FROM payment_history WHERE htbh = ?", dal::MakeArgs(htbh));
  EXPECT_TRUE(set.ok()) << set.error();
  return set.ok() && !set->rows.empty() ? set->rows[0][0].value_or("NULL") : "";
}

// Each call makes a new payment number, so two bodies for one contract differ in it and do not
// collide there.
json Payment(const std::string& htbh, const std::string& sjje) {
  return {{"htbh", htbh},    {"sfbh", UniqueName("SF-p")}, {"sjje", sjje}, {"fpje", "1"},
          {"lrr", "录入者"}, {"lrrq", "2024-07-01"}};
}

// No table is emptied here; unique contract numbers keep the cases, and repeated runs, apart.
class PaymentRule : public testing_support::AdminSuite {};

TEST_F(PaymentRule, ActualAmountsMayNotPassTheContractAmount) {
  struct Case {
    const char* name;
    std::optional<std::string> htje;  // nullopt: no contract with the number
    std::vector<std::string> others;
    std::optional<std::string> own;  // set: update of a record holding this amount
    std::string sjje;
    std::string remaining;  // empty: stored
  };
  // The remaining amount is the contract's amount less the other payments, and a payment is
  // refused when it is larger. 1000 - 800 leaves 200: 200 is stored, 200.01 refused. An update
  // leaves out its own old amount: 1000 - 700 is 300, whatever the record held. With 1200 already
  // paid the remainder is -200, so even 0 is refused while -200 passes.
  const Case cases[] = {
      {"fills the contract", "1000", {"800"}, std::nullopt, "200", ""},
      {"a cent over", "1000", {"800"}, std::nullopt, "200.01", "200.00"},
      {"update fills it", "1000", {"700"}, "100", "300", ""},
      {"update over", "1000", {"700"}, "100", "300.50", "300.00"},
      {"own amount left out", "1000", {"400"}, "600", "600", ""},
      {"zero contract", "0", {}, std::nullopt, "0.01", "0.00"},
      {"zero on zero", "0", {}, std::nullopt, "0", ""},
      {"already passed", "1000", {"1200"}, std::nullopt, "0", "-200.00"},
      {"already passed, back to the amount", "1000", {"1200"}, std::nullopt, "-200", ""},
      {"no contract", std::nullopt, {"5000"}, std::nullopt, "99999", ""},
      {"decimals stay exact", "0.3", {"0.1"}, std::nullopt, "0.2", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string htbh = UniqueName("HT-p");
    // Without a contract row there is no amount to compare with, so any payment is accepted.
    if (c.htje) CreateContract(htbh, *c.htje);
    for (const auto& amount : c.others) StorePayment(htbh, amount);
    json body = Payment(htbh, c.sjje);
    if (c.own) body["id"] = StorePayment(htbh, *c.own);
    // Taken after the contract's payments and the record to be updated are stored, so that a
    // refused request must leave exactly this sum.
    const std::string before = StoredSum(htbh);

    ApiAnswer answer = admin().PostJson(c.own ? kUpdatePath : kAddPath, body);
    if (c.remaining.empty()) {
      EXPECT_EQ(answer.code(), 200) << answer.body;
    } else {
      EXPECT_EQ(answer.code(), 500);
      EXPECT_EQ(answer.msg(), std::string(c.own ? kUpdateRefused : kCreateRefused) + c.remaining);
      EXPECT_EQ(StoredSum(htbh), before);
    }
  }
}

TEST_F(PaymentRule, TwoPaymentsThatTogetherPassTheAmountStoreOne) {
  // A single round may happen to run the two requests one after the other; several rounds give
  // them more chances to overlap.
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const std::string htbh = UniqueName("HT-race");
    CreateContract(htbh, "1000");
    // Each alone fits the contract; together they pass it.
    std::vector<ApiAnswer> answers = testing_support::PostJsonConcurrently(
        admin().token(), kAddPath, {Payment(htbh, "600"), Payment(htbh, "600")});
    // Either request may win, so the successes are counted. 600 + 600 is 1200, and the contract
    // allows 1000.
    EXPECT_EQ(std::count_if(answers.begin(), answers.end(),
                            [](const ApiAnswer& a) { return a.code() == 200; }),
              1);
    for (const ApiAnswer& answer : answers) {
      if (answer.code() != 200) {
        // The refused request must already see the winner's payment: 1000 - 600 leaves 400.00. A
        // remainder read before that payment was stored would be 1000.00.
        EXPECT_EQ(answer.msg(), std::string(kCreateRefused) + "400.00") << answer.body;
      }
    }
    EXPECT_EQ(StoredSum(htbh), "600.00");
  }
}

TEST_F(PaymentRule, SumRouteAddsTheContractsActualAmountsExactly) {
  const std::string htbh = UniqueName("HT-sum");
  // In binary doubles 0.1 + 0.2 is not exactly 0.3. The decimal sum is 1500.80, which the route
  // gives as the text 1500.8. No contract row is created, so the route needs only the payments.
  for (const char* amount : {"0.1", "0.2", "1500.50"}) StorePayment(htbh, amount);
  struct Case {
    std::string query;
    int code;
    json data;
    std::string msg;
  };
  // Blanks around the number are trimmed, and a blank followed by a tab trims to nothing, which is
  // refused like a missing parameter. An unknown contract is no error and sums to 0.
  const Case cases[] = {
      {"htbh=" + htbh, 200, "1500.8", "成功"},
      {"htbh=%20" + htbh + "%20", 200, "1500.8", "成功"},
      {"htbh=" + UniqueName("HT-nothing"), 200, "0", "成功"},
      {"htbh=%20%09", 500, nullptr, "合同编号不能为空"},
      {"", 500, nullptr, "合同编号不能为空"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    ApiAnswer answer = admin().Get("/files/paymentHistory/getSjjeSum?" + c.query);
    EXPECT_EQ(answer.code(), c.code) << answer.body;
    EXPECT_EQ(answer.msg(), c.msg);
    // The refused cases have null here, which leaves the data field of their answers unchecked.
    if (!c.data.is_null()) {
      EXPECT_EQ(answer.json["data"], c.data);
    }
  }
}

TEST_F(PaymentRule, AmountsTravelAsTheirJsonForms) {
  struct Case {
    json fpje;
    json sjje;
    std::string fpje_out;
    std::string sjje_out;
  };
  // Amounts may be sent as JSON numbers or as texts, and null counts as zero. They come back as
  // texts without trailing zeros: 1500.50 as 1500.5 and 100.00 as 100.
  const Case cases[] = {
      {1500.5, "1500.50", "1500.5", "1500.5"},
      {"100.00", nullptr, "100", "0"},
      {"0.30", 12, "0.3", "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fpje.dump() + " " + c.sjje.dump());
    const std::string htbh = UniqueName("HT-json");
    json body = Payment(htbh, "0");
    body["fpje"] = c.fpje;
    body["sjje"] = c.sjje;
    ASSERT_EQ(admin().PostJson(kAddPath, body).code(), 200);
    ApiAnswer list = admin().Get("/files/paymentHistory/list?pageNum=1&pageSize=5&htbh=" + htbh);
    ASSERT_EQ(list.json["rows"].size(), 1u) << list.body;
    EXPECT_EQ(list.json["rows"][0]["fpje"], c.fpje_out);
    EXPECT_EQ(list.json["rows"][0]["sjje"], c.sjje_out);
  }
  // The double amounts of breaches and claims are read from JSON numbers only.
  ApiAnswer text_amount =
      admin().PostJson("/files/contractBreach/addContractBreach",
                       {{"htbh", "HT-json"}, {"wybh", UniqueName("WY-j")}, {"wyje", "12"}});
  EXPECT_EQ(text_amount.code(), 500);
}

TEST_F(PaymentRule, ExportWritesAmountsWithTwoDecimals) {
  const std::string htbh = UniqueName("HT-xp");
  json body = Payment(htbh, "0");
  // The export pads what the JSON form shortens: 1500.5 becomes 1500.50 in the sheet, and 0
  // becomes 0.00.
  body["fpje"] = "1500.5";
  body["sfrq"] = "2024-07-09";
  ASSERT_EQ(admin().PostJson(kAddPath, body).code(), 200);
  ApiAnswer answer = admin().PostForm("/files/paymentHistory/export", {{"htbh", htbh}});
  ASSERT_EQ(answer.status, 200);
  auto rows = testing_support::WorkbookRows(answer.body);
  ASSERT_TRUE(rows.ok()) << rows.error();
  // The form filters by the unique contract number, so the workbook holds the header and this one
  // payment.
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ(excel::CellAt((*rows)[1], 3), "2024-07-09");
  EXPECT_EQ(excel::CellAt((*rows)[1], 4), "1500.50");
  EXPECT_EQ(excel::CellAt((*rows)[1], 5), "0.00");
  EXPECT_EQ(excel::CellAt((*rows)[1], 9), "");  // no editor yet
}

}  // namespace
