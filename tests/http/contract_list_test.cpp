// The contract list over real HTTP: the filter builder's modes and filters, the selections and
// paging rules, the JSON form of a contract, and a failed read answered as a failure.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/model/files/contract.h"
#include "framework/dal/crud.h"
#include "framework/dal/gorm.h"
#include "support/admin_suite.h"
#include "support/api_test_support.h"

namespace {

using nlohmann::json;
using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::UniqueName;

decimal::Decimal Money(const char* text) { return *decimal::Decimal::Parse(text); }

// The contract that fill describes, stored directly.
template <class Fill>
int64_t InsertContract(Fill&& fill) {
  model::Contract contract;
  fill(contract);
  auto inserted = dal::Insert(*dal::GormDb(), contract);
  EXPECT_TRUE(inserted.ok()) << inserted.error();
  return contract.id;
}

// Four contracts that differ in every filtered column; the prefix keeps other tests' rows out.
class ContractList : public testing_support::AdminSuite {
 protected:
  static void SetUpTestSuite() {
    AdminSuite::SetUpTestSuite();
    prefix_ = UniqueName("CL");
    const std::string& p = prefix_;
    a_ = InsertContract([&](model::Contract& c) {
      c.htbh = p + "-HT-1";
      c.htmc = p + " alpha";
      c.htje = Money("100.50");
      c.money_type = "人民币";
      c.htqdrq = datetime::Date::FromLocal(2025, 3, 1);
      c.htzt = "执行中";
      c.htjf_fzr = "张三";
      c.htsfgd = true;
      c.htlrrq = datetime::Date::FromLocal(2025, 2, 1);
    });
    b_ = InsertContract([&](model::Contract& c) {
      c.htbh = p + "-HT-10";
      c.htmc = p + " beta abc";
      c.htje = Money("200");
      c.money_type = "人民币";
      c.htqdrq = datetime::Date::FromLocal(2025, 3, 15);
      c.htzt = "执行中";
      c.end_date = datetime::Date::FromLocal(2025, 12, 31);
    });
    c_ = InsertContract([&](model::Contract& c) {
      c.htbh = p + "-HT-2";
      c.htmc = p + " gamma  two";
      c.htje = Money("0.10");
      c.htzt = "已完成";
      c.start_date = datetime::Date::FromLocal(2025, 1, 1);
      c.htxgrq = datetime::Date::FromLocal(2025, 4, 2);
    });
    d_ = InsertContract([&](model::Contract& c) {
      c.htbh = p + "-abc-4";
      c.htmc = p + " delta";
      c.htje = Money("1200.50");
      c.money_type = "美元";
      c.htzt = "已完成";
    });
  }

  static std::string AllIds() {
    return std::to_string(a_) + "," + std::to_string(b_) + "," + std::to_string(c_) + "," +
           std::to_string(d_);
  }

  // The fixture contracts named by their letters in the answer rows, in answer order.
  static std::string Letters(const json& rows) {
    std::string out;
    for (const auto& row : rows) {
      int64_t id = row["id"].get<int64_t>();
      out += id == a_ ? "A" : id == b_ ? "B" : id == c_ ? "C" : id == d_ ? "D" : "?";
    }
    return out;
  }

  struct Case {
    std::string query;
    std::string expected;  // fixture letters in answer order
    int total = -1;        // -1: the number of expected rows
  };

  // Requests "/files/contract/list?" + front + each case's query.
  static void RunCases(const std::string& front, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.query);
      ApiAnswer answer = admin().Get("/files/contract/list?" + front + c.query);
      ASSERT_EQ(answer.code(), 200) << answer.body;
      ASSERT_TRUE(answer.json["rows"].is_array());
      EXPECT_EQ(Letters(answer.json["rows"]), c.expected);
      EXPECT_EQ(answer.json["total"], c.total < 0 ? static_cast<int>(c.expected.size()) : c.total);
    }
  }

  static std::string prefix_;
  static int64_t a_, b_, c_, d_;
};

std::string ContractList::prefix_;
int64_t ContractList::a_ = 0;
int64_t ContractList::b_ = 0;
int64_t ContractList::c_ = 0;
int64_t ContractList::d_ = 0;

TEST_F(ContractList, FilterBuilderCases) {
  const std::string p = prefix_;
  const std::vector<Case> cases = {
      // The keyword searches number and name and overrides every other filter.
      {"keyword=abc&htzt=%E6%89%A7%E8%A1%8C%E4%B8%AD&htsfgd=%E6%98%AF&htqdrqBegin=2099-01-01",
       "BD"},
      {"keyword=%20%20", "C"},  // blanks are searched unchanged
      {"keyword=nothing-like-this", ""},
      // Substring mode unless seachModle is exactly "2".
      {"htbh=" + p + "-HT-1", "AB"},
      {"seachModle=1&htbh=" + p + "-HT-1", "AB"},
      {"seachModle=2&htbh=" + p + "-HT-1", "A"},
      {"seachModle=2&htzt=%E6%89%A7%E8%A1%8C", ""},  // 执行
      {"htzt=%E6%89%A7%E8%A1%8C", "AB"},
      {"moneyType=%E7%BE%8E%E5%85%83", "D"},                // 美元, on money_type
      {"htjfFzr=%E5%BC%A0", "A"},                           // 张, on htjf_fzr
      {"htmc=alpha&htzt=%E5%B7%B2%E5%AE%8C%E6%88%90", ""},  // filters are ANDed
      // Archived: only 是 and 否 filter.
      {"htsfgd=%E6%98%AF", "A"},
      {"htsfgd=%E5%90%A6", "BCD"},
      {"htsfgd=true", "ABCD"},
      {"htsfgd=1", "ABCD"},
      // Inclusive ranges, compared by the database.
      {"htjeBegin=100.5&htjeEnd=200", "AB"},
      {"htjeBegin=0.1&htjeEnd=0.10", "C"},
      {"htjeBegin=1000", "D"},
      {"htqdrqBegin=2025-03-01&htqdrqEnd=2025-03-14", "A"},
      {"htqdrqEnd=2025-03-15", "AB"},
      {"startDateBegin=2025-01-01&startDateEnd=2025-01-01", "C"},
      {"endDateBegin=2025-12-31", "B"},
      {"htlrrqEnd=2025-02-01", "A"},
      {"htxgrqBegin=2025-04-01&htxgrqEnd=2025-04-30", "C"},
  };
  RunCases("pageNum=1&pageSize=10&selections=" + AllIds() + "&", cases);
}

TEST_F(ContractList, SelectionsRestrictInBothModesAndAreNeverPaged) {
  const std::string a = std::to_string(a_), c = std::to_string(c_), d = std::to_string(d_);
  const std::vector<Case> cases = {
      {"keyword=abc&selections=" + a + "," + d, "D"},
      {"selections=" + a + ",%20" + c + "&pageSize=1", "AC"},  // trimmed, unpaged
      {"selections=" + c + ",x," + a + "&pageNum=2&pageSize=1", "AC"},
      {"keyword=" + prefix_ + "&selections=a,b&pageSize=2", "ABCD"},  // no id: no restriction
  };
  RunCases("", cases);
}

TEST_F(ContractList, PagesInIdOrderAndCountEveryMatch) {
  const std::vector<Case> cases = {
      {"pageNum=1&pageSize=3", "ABC", 4},
      {"pageNum=2&pageSize=3", "D", 4},
      {"pageNum=0&pageSize=3", "ABC", 4},
      {"pageNum=1&pageSize=0", "", 4},
      {"pageNum=3&pageSize=3", "", 4},
      {"selections=all&pageNum=1&pageSize=2", "AB"},  // "all" counts the rows read
  };
  RunCases("keyword=" + prefix_ + "&", cases);
}

TEST_F(ContractList, RowsCarryTheColumnKeysExactAmountsAndNullDates) {
  ApiAnswer answer = admin().Get(
      "/files/contract/list?pageNum=1&pageSize=10&seachModle=2&htbh=" + prefix_ + "-abc-4");
  ASSERT_EQ(answer.code(), 200) << answer.body;
  EXPECT_EQ(answer.msg(), "成功");
  ASSERT_EQ(answer.json["rows"].size(), 1u);
  const json& row = answer.json["rows"][0];
  EXPECT_EQ(row["htje"], "1200.5");
  EXPECT_TRUE(row["htqdrq"].is_null());
  EXPECT_EQ(row["money_type"], "美元");
  EXPECT_EQ(row["htsfgd"], false);
  for (const char* key : {"start_date", "end_date", "htjf_fzr", "htyf_fzr", "zdy6", "htxgrq"}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(row.contains(key));
  }
  EXPECT_FALSE(row.contains("moneyType"));

  ApiAnswer other =
      admin().Get("/files/contract/list?pageNum=1&pageSize=10&keyword=" + prefix_ + "-HT-1");
  ASSERT_EQ(other.code(), 200) << other.body;
  ASSERT_GE(other.json["rows"].size(), 1u);
  EXPECT_EQ(other.json["rows"][0]["htje"], "100.5");
  EXPECT_EQ(other.json["rows"][0]["htqdrq"], "2025-03-01");
  EXPECT_EQ(other.json["rows"][0]["htsfgd"], true);
}

TEST_F(ContractList, UnboundQueriesAreRefused) {
  for (const char* query : {"pageNum=x", "pageSize=1.5", "isTemplate=yes"}) {
    SCOPED_TRACE(query);
    ApiAnswer answer = admin().Get(std::string("/files/contract/list?") + query);
    EXPECT_EQ(answer.code(), 500) << answer.body;
    EXPECT_NE(answer.msg().find("invalid syntax"), std::string::npos) << answer.msg();
    EXPECT_FALSE(answer.json.contains("rows"));
  }
}

// A row that cannot be read (a date with a zero month, which the session's mode lets in) makes
// the read fail: the list says so instead of answering an empty page.
TEST_F(ContractList, FailedReadIsAnsweredAsFailure) {
  std::string htbh = UniqueName("CLBAD");
  auto inserted =
      dal::GormDb()->Exec("INSERT INTO contract (htbh, htmc, htqdrq) VALUES (?, ?, '2025-00-10')",
                          dal::MakeArgs(htbh, htbh));
  ASSERT_TRUE(inserted.ok()) << inserted.error();
  ApiAnswer answer =
      admin().Get("/files/contract/list?pageNum=1&pageSize=10&seachModle=2&htbh=" + htbh);
  auto removed = dal::GormDb()->Exec("DELETE FROM contract WHERE htbh = ?", dal::MakeArgs(htbh));
  ASSERT_TRUE(removed.ok()) << removed.error();
  EXPECT_EQ(answer.code(), 500) << answer.body;
  EXPECT_NE(answer.msg().find("htqdrq"), std::string::npos) << answer.msg();
  EXPECT_FALSE(answer.json.contains("rows"));
}

TEST_F(ContractList, ListNeedsItsPermission) {
  std::string name = UniqueName("cl_user");
  testing_support::CreateUser(name, "contract-list-pass");
  ApiClient user;
  ASSERT_FALSE(user.Login(name, "contract-list-pass").empty());
  ApiAnswer answer = user.Get("/files/contract/list?pageNum=1&pageSize=10");
  EXPECT_EQ(answer.code(), 601) << answer.body;
  EXPECT_EQ(answer.msg(), "权限不足");
}

}  // namespace
