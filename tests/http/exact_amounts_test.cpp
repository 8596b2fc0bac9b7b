// Amounts stay exact from the request to the answer: JSON numbers are read by their digits, the
// breach and claim amounts and the dashboard's sums are written from exact values. The binary
// has a database of its own, so the dashboard adds up only the rows made here.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/dal/gorm.h"
#include "support/api_test_support.h"

namespace {

using testing_support::ApiAnswer;
using testing_support::UniqueName;

// The JSON text of the value of the first `key` after `after` in an answer body, as sent.
std::string RawValue(const std::string& body, const std::string& key,
                     const std::string& after = "") {
  // Works on the text of the body, not on parsed JSON, because a parser that stores doubles would
  // lose the digits under test. An empty `after` is found at position 0, so the search then covers
  // the whole body.
  size_t at = body.find(after);
  // The marker cannot equal a real value, so a failed comparison shows at once which text was not
  // found.
  if (at == std::string::npos) return "<no " + after + ">";
  at = body.find("\"" + key + "\":", at);
  if (at == std::string::npos) return "<no " + key + ">";
  // Skips the key, its two quotes and the colon: for "wyje" that is 4 + 3 = 7 characters.
  at += key.size() + 3;
  size_t end = at;
  // A text keeps its quotes in the result, so callers can tell "0.3" sent as text from 0.3 sent as
  // a number. The value must not contain an escaped quote, as the next quote ends it.
  if (body[at] == '"') {
    end = body.find('"', at + 1) + 1;
  } else {
    while (end < body.size() && body[end] != ',' && body[end] != '}') ++end;
  }
  return body.substr(at, end - at);
}

void Exec(const std::string& sql, const dal::Args& args) {
  auto done = dal::GormDb()->Exec(sql, args);
  // The assertion leaves only this helper. The failure is recorded, but the calling test goes on.
  ASSERT_TRUE(done.ok()) << done.error();
}

// Sums of DECIMAL(18,2) texts in cents, written as the server writes an exact decimal: no
// trailing fraction zeros, "0" for zero.
class CentSum {
 public:
  // Takes a non-empty text with an optional minus and at most two decimals that count; further
  // ones are cut off, not rounded. "1200.10" becomes 120010 cents, and "-0.01" becomes -1.
  void Add(const std::string& text) {
    const bool negative = text.front() == '-';
    const std::string digits = negative ? text.substr(1) : text;
    const size_t dot = digits.find('.');
    std::string cents = dot == std::string::npos ? digits + "00" : digits.substr(0, dot);
    // Padding with zeros before the cut makes one decimal work like two: "3" turns into "300" and
    // then "30".
    if (dot != std::string::npos) cents += (digits.substr(dot + 1) + "00").substr(0, 2);
    const int64_t value = std::stoll(cents);
    // The largest column value, 9999999999999999.99, is 18 digits of cents, and int64_t holds
    // several such values.
    cents_ += negative ? -value : value;
  }
  void Subtract(const CentSum& other) { cents_ -= other.cents_; }
  void AtLeastZero() { cents_ = cents_ < 0 ? 0 : cents_; }
  std::string Text() const {
    // The sign is set aside because integer division drops it: -5 / 100 is 0, so -0.05 would lose
    // its minus.
    const int64_t magnitude = cents_ < 0 ? -cents_ : cents_;
    std::string out = std::to_string(magnitude / 100);
    const int64_t fraction = magnitude % 100;
    if (fraction != 0) {
      // The added zero keeps the place of single cents: 5 gives ".05". For 30 the text is ".30"
      // and the last zero goes, leaving ".3". One removal is enough, since a fraction of zero
      // never gets here.
      out += "." + std::string(fraction < 10 ? "0" : "") + std::to_string(fraction);
      if (out.back() == '0') out.pop_back();
    }
    return cents_ < 0 ? "-" + out : out;
  }

 private:
  int64_t cents_ = 0;
};

class ExactAmounts : public testing_support::AdminSuite {
 protected:
  static void SetUpTestSuite() {
    // The private database is chosen before the base set-up runs. The process id in its name keeps
    // runs at the same time apart.
    testing_support::UsePrivateDatabase("zdht_exact_amounts_" + std::to_string(::getpid()));
    AdminSuite::SetUpTestSuite();
  }
};

// One amount field: where it is sent, how a body carries it, and where it is read back.
struct AmountField {
  std::string name;
  std::string add_path;
  // `amount` goes into the body as raw JSON, so the caller decides between number and text by
  // adding the quotes or not.
  std::function<std::string(const std::string& htbh, const std::string& amount)> body;
  // Ends in an open query parameter, to which the contract number is appended.
  std::string list_path;
  bool quoted_text_read;  // false: read from a JSON number only, written as a plain number
};

// A linked record's body: its contract, a fresh number and the amount.
std::function<std::string(const std::string&, const std::string&)> LinkedBody(
    const std::string& number_key, const std::string& amount_key) {
  // Captures copies: the parameters are references, here to temporary strings that are gone by the
  // time the function is called. UniqueName runs on each call, so each body gets a new record
  // number.
  return [=](const std::string& htbh, const std::string& amount) {
    return R"({"htbh":")" + htbh + R"(",")" + number_key + R"(":")" + UniqueName("N-") + R"(",")" +
           amount_key + R"(":)" + amount + "}";
  };
}

const std::vector<AmountField>& AmountFields() {
  // Built once on first use, so the returned reference stays valid. Tests pick sjje by its index
  // 2, so the order must not change without them.
  static const std::vector<AmountField> fields = {
      {"htje", "/files/contract/addContract",
       [](const std::string& htbh, const std::string& amount) {
         return R"({"htbh":")" + htbh +
                R"(","htmc":"金额","htzt":"执行中","sfklx":"收款","htje":)" + amount + "}";
       },
       "/files/contract/list?pageNum=1&pageSize=5&keyword=", true},
      {"fpje", "/files/paymentHistory/addPaymentHistory",
       [](const std::string& htbh, const std::string& amount) {
         // sjje is fixed at "0", so fpje is the only amount that varies in this body.
         return R"({"htbh":")" + htbh + R"(","sfbh":")" + UniqueName("SF-x") +
                R"(","sjje":"0","fpje":)" + amount + "}";
       },
       "/files/paymentHistory/list?pageNum=1&pageSize=5&htbh=", true},
      {"sjje", "/files/paymentHistory/addPaymentHistory",
       [](const std::string& htbh, const std::string& amount) {
         return R"({"htbh":")" + htbh + R"(","sfbh":")" + UniqueName("SF-x") + R"(","sjje":)" +
                amount + "}";
       },
       "/files/paymentHistory/list?pageNum=1&pageSize=5&htbh=", true},
      {"wyje", "/files/contractBreach/addContractBreach", LinkedBody("wybh", "wyje"),
       "/files/contractBreach/list?pageNum=1&pageSize=5&htbh=", false},
      {"spje", "/files/contractClaim/addContractClaim", LinkedBody("spbh", "spje"),
       "/files/contractClaim/list?pageNum=1&pageSize=5&htbh=", false},
  };
  return fields;
}

struct Sent {
  ApiAnswer answer;
  std::string stored;  // the field as the list writes it; empty when no row was stored
};

Sent SendAmount(testing_support::ApiClient& client, const AmountField& field,
                const std::string& amount) {
  // A fresh contract number for each call means the list can find only the row of this call.
  const std::string htbh = UniqueName("HT-x");
  Sent sent;
  sent.answer = client.Send("POST", field.add_path, field.body(htbh, amount), "application/json");
  ApiAnswer list = client.Get(field.list_path + htbh);
  // A total other than 1 leaves `stored` empty, which is how a refused amount shows. The search
  // starts at "rows" so that nothing before the list is matched.
  if (list.json["total"] == 1) sent.stored = RawValue(list.body, field.name, "\"rows\":");
  return sent;
}

TEST_F(ExactAmounts, JsonNumbersAreReadByTheirDigits) {
  struct Case {
    std::string number;
    std::string stored;  // as DECIMAL(18,2) keeps it, canonical; empty: refused
  };
  // The values are ones a double would spoil: 9999999999999999.99 would turn into
  // 10000000000000000, and 1.005 is held as slightly less than itself, so it would round to 1.00
  // and not 1.01. 1e20 needs more than the 16 whole digits that DECIMAL(18,2) has.
  const Case cases[] = {
      {"9999999999999999.99", "9999999999999999.99"},
      {"0.10", "0.1"},
      {"1.005", "1.01"},  // the column rounds the third decimal, half away from zero
      {"1e2", "100"},
      {"-2.5E-1", "-0.25"},
      {"1e20", ""},  // beyond the column
  };
  for (const AmountField& field : AmountFields()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(field.name + " " + c.number);
      Sent number = SendAmount(admin(), field, c.number);
      if (c.stored.empty()) {
        EXPECT_EQ(number.answer.code(), 500) << number.answer.body;
        EXPECT_EQ(number.stored, "");
      } else {
        EXPECT_EQ(number.answer.code(), 200) << number.answer.body;
        // The same digits are expected in both cases; only the quotes differ between the fields.
        EXPECT_EQ(number.stored, field.quoted_text_read ? "\"" + c.stored + "\"" : c.stored);
      }
      // The amount is sent again as text, and code, message and stored value must all agree,
      // whether it was accepted or refused.
      if (field.quoted_text_read) {
        Sent text = SendAmount(admin(), field, "\"" + c.number + "\"");
        EXPECT_EQ(number.answer.code(), text.answer.code());
        EXPECT_EQ(number.answer.msg(), text.answer.msg());
        EXPECT_EQ(number.stored, text.stored);
      } else {
        // These amounts are read from JSON numbers only.
        Sent text = SendAmount(admin(), field, "\"" + c.number + "\"");
        // The refusal has to name the field and repeat the text that was received.
        EXPECT_EQ(text.answer.code(), 500);
        EXPECT_EQ(text.answer.msg(),
                  "参数 " + field.name + " 应为数字，收到的是文本 \"" + c.number + "\"");
      }
    }
  }
}

TEST_F(ExactAmounts, LargestAmountsFollowThePaymentRuleAsNumbersAndAsTexts) {
  for (bool quoted : {false, true}) {
    SCOPED_TRACE(quoted ? "quoted texts" : "JSON numbers");
    const auto amount = [&](const std::string& digits) {
      return quoted ? "\"" + digits + "\"" : digits;
    };
    const std::string htbh = UniqueName("HT-max");
    // Written straight to the table with the largest amount the column holds, which then is the
    // limit for the payments below.
    Exec("INSERT INTO contract (htbh, htje) VALUES (?, '9999999999999999.99')",
         dal::MakeArgs(htbh));
    const AmountField& sjje = AmountFields()[2];
    struct Step {
      std::string sjje;
      int code;
      std::string msg;
    };
    // The steps build on each other. The first payment leaves 0.01 open, so 0.02 is refused with
    // 0.01 in the message; 0.01 then fills the contract, and the next 0.01 is refused with 0.00
    // left. As doubles, the first payment and the limit would be the same number.
    const Step steps[] = {
        {"9999999999999999.98", 200, "操作成功"},
        {"0.02", 500, "新增收付款记录失败！实际金额不能超过未收(未付)金额，未收(未付)金额为：0.01"},
        {"0.01", 200, "操作成功"},
        {"0.01", 500, "新增收付款记录失败！实际金额不能超过未收(未付)金额，未收(未付)金额为：0.00"},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.sjje);
      ApiAnswer answer = admin().Send("POST", sjje.add_path, sjje.body(htbh, amount(step.sjje)),
                                      "application/json");
      EXPECT_EQ(answer.code(), step.code) << answer.body;
      if (step.code != 200) {
        EXPECT_EQ(answer.msg(), step.msg);
      }
    }
    // The sum equals the full contract amount, which shows that the two refused payments were not
    // stored.
    ApiAnswer sum = admin().Get("/files/paymentHistory/getSjjeSum?htbh=" + htbh);
    EXPECT_EQ(RawValue(sum.body, "data"), "\"9999999999999999.99\"") << sum.body;
  }
}

TEST_F(ExactAmounts, JsonNumbersAddUpExactly) {
  const std::string htbh = UniqueName("HT-sum");
  const AmountField& sjje = AmountFields()[2];
  // Without quotes these go out as JSON numbers. Added as doubles they would give
  // 0.30000000000000004, not 0.3.
  for (const char* amount : {"0.10", "0.20"}) {
    ApiAnswer answer =
        admin().Send("POST", sjje.add_path, sjje.body(htbh, amount), "application/json");
    ASSERT_EQ(answer.code(), 200) << answer.body;
  }
  ApiAnswer sum = admin().Get("/files/paymentHistory/getSjjeSum?htbh=" + htbh);
  EXPECT_EQ(RawValue(sum.body, "data"), "\"0.3\"") << sum.body;
}

TEST_F(ExactAmounts, DashboardSumsAreTheExactSumsOfTheRows) {
  // Amounts whose binary sums are not the decimal ones (0.1 + 0.2, 0.3 - 0.1, a day's total).
  const std::vector<std::string> contracts = {"0.30", "100644209.84", "1200.10", "0.00"};
  const std::vector<std::string> payments = {"0.10", "0.20", "999.99", "-0.01"};
  // The last amount fills the column by itself, so the sum, 10000000000000012.63, has one digit
  // more than a single row can hold.
  const std::vector<std::string> breaches = {"0.10", "0.20", "12.34", "9999999999999999.99"};
  const std::vector<std::string> claims = {"0.10", "0.20", "0.01"};
  // Only these rows count: the other tests of the suite leave theirs in this database.
  for (const char* table : {"contract", "payment_history", "contract_breach", "contract_claim"})
    Exec("DELETE FROM " + std::string(table), {});
  CentSum total_amount, paid, breach_amount, claim_amount;
  const std::string p = UniqueName("DS");
  // Runs on through all four loops so that no number repeats: contracts take 1 to 4, payments 5 to
  // 8, breaches 9 to 12 and claims 13 to 15.
  int n = 0;
  for (const std::string& htje : contracts) {
    Exec("INSERT INTO contract (htbh, htje) VALUES (?, ?)",
         dal::MakeArgs(p + "-" + std::to_string(++n), htje));
    total_amount.Add(htje);
  }
  for (const std::string& sjje : payments) {
    // All payments go to the first contract, far beyond its 0.30. Direct inserts make that
    // possible, as the payment rule of the request path is not involved.
    Exec("INSERT INTO payment_history (htbh, sfbh, sjje) VALUES (?, ?, ?)",
         dal::MakeArgs(p + "-1", p + "-SF" + std::to_string(++n), sjje));
    paid.Add(sjje);
  }
  for (const std::string& wyje : breaches) {
    ++n;
    // n % 3 gives 0, 1, 2, 0 for these rows. No contract ends in "-0", so two breaches belong to
    // none, and the sum still has to include them.
    Exec("INSERT INTO contract_breach (htbh, wybh, wyje) VALUES (?, ?, ?)",
         dal::MakeArgs(p + "-" + std::to_string(n % 3), p + "-WY" + std::to_string(n), wyje));
    breach_amount.Add(wyje);
  }
  for (const std::string& spje : claims) {
    Exec("INSERT INTO contract_claim (htbh, spbh, spje) VALUES (?, ?, ?)",
         dal::MakeArgs(p + "-2", p + "-SP" + std::to_string(++n), spje));
    claim_amount.Add(spje);
  }
  // Unpaid is worked out over the totals, not for each contract: 100645410.24 less 1000.28 is
  // 100644409.96. The floor at zero would matter only if more had been paid than agreed.
  CentSum unpaid = total_amount;
  unpaid.Subtract(paid);
  unpaid.AtLeastZero();

  ApiAnswer answer = admin().Get("/files/contract/dashboard");
  ASSERT_EQ(answer.code(), 200) << answer.body;
  EXPECT_EQ(RawValue(answer.body, "breachAmount"), breach_amount.Text());
  EXPECT_EQ(RawValue(answer.body, "claimAmount"), claim_amount.Text());
  EXPECT_EQ(RawValue(answer.body, "unpaidAmount"), unpaid.Text());
  // The total is expected as a quoted text, while the three amounts above are plain numbers.
  EXPECT_EQ(RawValue(answer.body, "totalAmount"), "\"" + total_amount.Text() + "\"");
}

TEST_F(ExactAmounts, EmptyAmountsAreWrittenAsZero) {
  const std::string htbh = UniqueName("HT-zero");
  // The insert leaves wyje out, so the list has to write 0 for an amount that was never given, and
  // not null or an empty text.
  Exec("INSERT INTO contract_breach (htbh, wybh) VALUES (?, ?)",
       dal::MakeArgs(htbh, UniqueName("WY-z")));
  ApiAnswer list = admin().Get("/files/contractBreach/list?pageNum=1&pageSize=5&htbh=" + htbh);
  EXPECT_EQ(RawValue(list.body, "wyje", "\"rows\":"), "0") << list.body;
}

}  // namespace
