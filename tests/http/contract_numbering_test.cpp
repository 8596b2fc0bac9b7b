// The contract number suggestion and the detail read over real HTTP. The suggestion continues
// the newest contract of the day by id; the settings switch (or "Isadd") decides whether one is
// made at all.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/model/files/contract.h"
#include "framework/dal/crud.h"
#include "framework/dal/gorm.h"
#include "framework/datetime/datetime.h"
#include "support/api_test_support.h"

namespace {

using testing_support::ApiAnswer;
using testing_support::CountRows;
using testing_support::UniqueName;

int64_t InsertNumber(const std::string& htbh) {
  model::Contract contract;
  contract.htbh = htbh;
  contract.htmc = "numbering";
  auto inserted = dal::Insert(*dal::GormDb(), contract);
  EXPECT_TRUE(inserted.ok()) << inserted.error();
  return contract.id;
}

// The switch of the first settings row; -1 while the table is empty.
int64_t NumberingSwitch() {
  return CountRows("SELECT COALESCE((SELECT htid_add FROM baseset ORDER BY id LIMIT 1), -1)");
}

class ContractNumbering : public testing_support::AdminSuite {
 protected:
  static std::string Today() { return "HT-" + datetime::Datetime::Now().Format("20060102") + "-"; }

  static std::string Suggest(const std::string& query) {
    ApiAnswer answer = admin().Get("/files/contract/getHtbhAutoSet" + query);
    EXPECT_EQ(answer.code(), 200) << answer.body;
    EXPECT_EQ(answer.msg(), "成功");
    return answer.json.value("data", std::string("<none>"));
  }

  // The suggestion made while the settings row's switch holds `on`. Other test programs may
  // rewrite or empty that row at any time, so a request is repeated until the switch stayed as
  // set around it.
  static std::string SuggestWithSwitch(bool on, const std::string& query) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      auto set = dal::GormDb()->Exec("UPDATE baseset SET htid_add = ? ORDER BY id LIMIT 1",
                                     dal::MakeArgs(on));
      EXPECT_TRUE(set.ok()) << set.error();
      int64_t before = NumberingSwitch();
      std::string suggestion = Suggest(query);
      if (before == NumberingSwitch() && (before == 1) == on) return suggestion;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the settings row kept changing";
    return "<unsettled>";
  }
};

TEST_F(ContractNumbering, ContinuesTheNewestContractOfTheDayById) {
  const std::string today = Today();
  // Only this test program makes numbers of today's prefix.
  if (CountRows("SELECT COUNT(*) FROM contract WHERE htbh LIKE ?", dal::MakeArgs(today + "%")) ==
      0) {
    InsertNumber("HT-19990101-0041");  // earlier days never count
    EXPECT_EQ(Suggest("?Isadd=true"), today + "0001");
  }
  struct Case {
    std::string stored;  // the newest contract of the day
    std::string expected;
  };
  const Case cases[] = {
      {today + "0041", today + "0042"},
      {today + "0500", today + "0501"},  // typed by hand: continued
      {today + "0007", today + "0008"},  // lower, but newest by id
      {today + "00A1", ""},              // no four-digit tail: no suggestion
      {today + "12", ""},
      {today + "9999", today + "0000"},  // four digits only
      {today + "x0099", today + "0100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    InsertNumber(c.stored);
    EXPECT_EQ(Suggest("?Isadd=true"), c.expected);
  }
}

TEST_F(ContractNumbering, SwitchOrIsaddDecides) {
  InsertNumber(Today() + UniqueName("s") + "-0300");
  const std::string next = Today() + "0301";
  struct Case {
    bool on;
    std::string query;
    std::string expected;
  };
  const Case cases[] = {
      {false, "", ""},
      {false, "?Isadd=yes", ""},
      {false, "?Isadd=false", ""},
      {false, "?Isadd=0", ""},
      {false, "?Isadd=1", next},
      {false, "?Isadd=t", next},
      {false, "?Isadd=TRUE", next},
      {false, "?Isadd=True", next},
      {true, "", next},
      {true, "?Isadd=false", next},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query + (c.on ? " on" : " off"));
    EXPECT_EQ(SuggestWithSwitch(c.on, c.query), c.expected);
  }
}

TEST_F(ContractNumbering, DetailAnswersTheContractOrTheZeroRecord) {
  std::string htbh = UniqueName("DT");
  int64_t id = InsertNumber(htbh);
  ApiAnswer found = admin().Get("/files/contract/" + std::to_string(id));
  ASSERT_EQ(found.code(), 200) << found.body;
  EXPECT_EQ(found.json["data"]["htbh"], htbh);
  EXPECT_EQ(found.json["data"]["id"], id);

  ApiAnswer none = admin().Get("/files/contract/999999999999");
  ASSERT_EQ(none.code(), 200) << none.body;
  const auto& zero = none.json["data"];
  EXPECT_EQ(zero["id"], 0);
  EXPECT_EQ(zero["htbh"], "");
  EXPECT_EQ(zero["htje"], "0");
  EXPECT_TRUE(zero["htqdrq"].is_null());
  EXPECT_TRUE(zero["end_date"].is_null());
  EXPECT_EQ(zero["htsfgd"], false);

  for (const char* bad : {"abc", "1.5", "%201"}) {
    SCOPED_TRACE(bad);
    ApiAnswer refused = admin().Get(std::string("/files/contract/") + bad);
    EXPECT_EQ(refused.code(), 500) << refused.body;
    EXPECT_EQ(refused.msg(), "无效的合同ID");
  }
}

}  // namespace

namespace {

// Gates of three alternatives pass with the last of them alone.
TEST_F(ContractNumbering, ThreeWayGatesPassWithAnyOneString) {
  struct Case {
    const char* perm;
    const char* path;
    int code;
  };
  const Case cases[] = {
      {"files:contract:print", "/files/contract/1", 200},
      {"files:contract:edit", "/files/contract/getHtbhAutoSet", 200},
      {"files:contract:addcopy", "/files/contract/attachments/1", 200},
      {"files:contract:list", "/files/contract/1", 601},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.perm) + " " + c.path);
    std::string name = UniqueName("cg_user");
    int64_t role = testing_support::CreateRole(UniqueName("cg_role"),
                                               {testing_support::MenuIdByPerms(c.perm)});
    testing_support::CreateUser(name, "contract-gate-pass", {role});
    testing_support::ApiClient user;
    ASSERT_FALSE(user.Login(name, "contract-gate-pass").empty());
    EXPECT_EQ(user.Get(c.path).code(), c.code);
  }
}

}  // namespace
