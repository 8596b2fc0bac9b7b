// Amendments write their new content onto the contract: every known item over real HTTP, values
// the contract column cannot hold, the before/after test, missing contracts, updates and deletes.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/dal/gorm.h"
#include "support/api_test_support.h"
#include "support/contract_rows.h"

namespace {

using nlohmann::json;
using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::UniqueName;

// Sends contract amendments through the HTTP routes and then reads the contract and amendment
// tables directly to see what was written. CreateContract inserts a contract by SQL, Amendment
// builds the request body for it, the admin client posts it, and ContractValue and Amendments read
// back the result. Contracts are tied to amendments by their number, htbh, so each test makes its
// own unique one. The last tests send requests in parallel to check that no write is lost.
constexpr const char* kAddPath = "/files/contractAmendment/addContractAmendment";
constexpr const char* kUpdatePath = "/files/contractAmendment/updateContractAmendment";
constexpr const char* kSameContent = "变更前和变更后的内容不能完全相同（也不能都为空）！";
// A prefix: the cause follows it in the answer, so tests compare the start of the message, while
// kSameContent is compared whole.
constexpr const char* kSyncFailed = "同步更新合同数据失败：";

// A contract with a value in every column an amendment may write, and an editor stamp that no
// amendment may touch.
std::string CreateContract() {
  // The unique number keeps the row counts and values of one test apart from those of others in
  // the same database.
  std::string htbh = UniqueName("HT-s");
  // The starting values differ from the ones the tests write, so a column left alone can be told
  // from one that was updated.
  auto inserted = dal::GormDb()->Exec(
      "INSERT INTO contract (htbh, htmc, htfl, sfklx, htje, money_type, jsfs, htqdrq, ssxm, htxs, "
      "htzxfs, zrbm, zrr, htbd, start_date, end_date, htjf, htyf, htzynr, ywy, xgr, htxgrq) "
      "VALUES (?, '原名称', '原分类', '收款', 1000, '人民币', '转账', '2024-01-01', '原项目', "
      "'原形式', '原方式', '原部门', '原责任人', '原标的', '2024-01-02', '2024-12-31', '原甲方', "
      "'原乙方', '原内容', '原业务员', 'editor', '2024-01-05')",
      dal::MakeArgs(htbh));
  EXPECT_TRUE(inserted.ok()) << inserted.error();
  return htbh;
}

// The column's value as the database prints it; nullopt for NULL.
std::optional<std::string> ContractValue(const std::string& htbh, const std::string& column) {
  // A placeholder cannot stand for a column name, so the name is joined into the SQL. Pass fixed
  // names from the tests and no outside input.
  auto set = dal::GormDb()->Query("SELECT " + column + " FROM contract WHERE htbh = ?",
                                  dal::MakeArgs(htbh));
  EXPECT_TRUE(set.ok()) << set.error();
  // A marker text instead of nullopt, so that a contract that is not there cannot pass for a date
  // cleared to NULL.
  if (!set.ok() || set->rows.empty()) return std::string("<no contract>");
  return set->rows[0][0];
}

int64_t Amendments(const std::string& htbh) {
  return testing_support::CountRows("SELECT COUNT(*) FROM contract_amendment WHERE htbh = ?",
                                    dal::MakeArgs(htbh));
}

// Each call draws a new bgbh, so two bodies with the same arguments are still two amendments, and
// IdOf can find the stored row by that number.
json Amendment(const std::string& htbh, const std::string& bgxm, const std::string& bgq,
               const std::string& bgh) {
  return {
      {"htbh", htbh},    {"bgbh", UniqueName("BG-s")}, {"bgxm", bgxm}, {"bgq", bgq}, {"bgh", bgh},
      {"lrr", "录入者"}, {"lrrq", "2024-03-01"}};
}

class AmendmentSync : public testing_support::AdminSuite {
 protected:
  // Finds the stored id through the bgbh in the body instead of through the answer. Gives 0 when
  // the row is not found or the query fails, so callers check for a value above 0.
  static int64_t IdOf(const json& body) {
    auto id = dal::SelectInt(*dal::GormDb(), "SELECT id FROM contract_amendment WHERE bgbh = ?",
                             dal::MakeArgs(body["bgbh"].get<std::string>()));
    return id.ok() ? *id : 0;
  }
};

TEST_F(AmendmentSync, EveryKnownItemWritesItsContractColumn) {
  // bgh is the text sent and stored is the text the database prints afterwards. They differ for
  // the amount, where 1200.5 comes back as 1200.50.
  struct Item {
    const char* label;
    const char* column;
    const char* bgh;
    const char* stored;
  };
  const Item items[] = {
      {"合同名称", "htmc", "  新名称  ", "  新名称  "},  // blanks are kept
      {"合同分类", "htfl", "分类/子类", "分类/子类"},
      {"所属项目", "ssxm", "项目A", "项目A"},
      {"合同形式", "htxs", "书面", "书面"},
      {"执行方式", "htzxfs", "分期", "分期"},
      {"收付类型", "sfklx", "付款", "付款"},
      {"结算方式", "jsfs", "现金", "现金"},
      {"货币类型", "money_type", "美元", "美元"},
      {"合同金额", "htje", "1200.5", "1200.50"},
      {"责任部门", "zrbm", "部门/一组", "部门/一组"},
      {"责任人", "zrr", "张三", "张三"},
      {"业务员", "ywy", "李四", "李四"},
      {"合同标的", "htbd", "标的物", "标的物"},
      {"签订日期", "htqdrq", "2024-03-15", "2024-03-15"},
      {"开始日期", "start_date", "2024-04-01", "2024-04-01"},
      {"结束日期", "end_date", "2025-03-31", "2025-03-31"},
      {"合同甲方", "htjf", "甲方公司", "甲方公司"},
      {"合同乙方", "htyf", "乙方公司", "乙方公司"},
      {"合同主要内容", "htzynr", "主要内容", "主要内容"},
  };
  for (const Item& item : items) {
    SCOPED_TRACE(item.label);
    // A fresh contract for each item, so a value written by an earlier item cannot make a later
    // one pass.
    std::string htbh = CreateContract();
    // The old content sent here does not match the contract's real value and is accepted all the
    // same; it just has to differ from the new content.
    ApiAnswer answer = admin().PostJson(kAddPath, Amendment(htbh, item.label, "旧值", item.bgh));
    ASSERT_EQ(answer.code(), 200) << answer.body;
    EXPECT_EQ(ContractValue(htbh, item.column), item.stored);
    // The sync must leave the contract's own editor and change date as they were.
    EXPECT_EQ(ContractValue(htbh, "xgr"), "editor");
    EXPECT_EQ(ContractValue(htbh, "htxgrq"), "2024-01-05");
    EXPECT_EQ(Amendments(htbh), 1);
  }
}

TEST_F(AmendmentSync, ValuesTheColumnCannotHoldStoreNothing) {
  struct Case {
    const char* label;
    const char* column;
    const char* bgh;
    const char* before;
  };
  // The amount must be a number from start to end, so 12abc fails although it begins with digits,
  // and twenty nines exceed the column. Dates must exist in the calendar: February 30, month 0 and
  // the all-zero date are refused.
  const Case cases[] = {
      {"合同金额", "htje", "abc", "1000.00"},
      {"合同金额", "htje", "12abc", "1000.00"},
      {"合同金额", "htje", "", "1000.00"},
      {"合同金额", "htje", "99999999999999999999", "1000.00"},
      {"签订日期", "htqdrq", "2024-02-30", "2024-01-01"},
      {"签订日期", "htqdrq", "明天", "2024-01-01"},
      {"结束日期", "end_date", "0000-00-00", "2024-12-31"},
      {"开始日期", "start_date", "2024-00-10", "2024-01-02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + c.bgh);
    std::string htbh = CreateContract();
    ApiAnswer answer = admin().PostJson(kAddPath, Amendment(htbh, c.label, "旧值", c.bgh));
    EXPECT_EQ(answer.code(), 500);
    // rfind with position 0 matches at the start or not at all, which makes it a prefix test.
    EXPECT_EQ(answer.msg().rfind(kSyncFailed, 0), 0u) << answer.msg();
    // Something must follow the prefix, so the user is told a cause.
    EXPECT_GT(answer.msg().size(), std::string(kSyncFailed).size());
    // The amendment and the contract change stand or fall together: a refused value leaves neither
    // behind.
    EXPECT_EQ(Amendments(htbh), 0);
    EXPECT_EQ(ContractValue(htbh, c.column), c.before);
  }
}

TEST_F(AmendmentSync, BlankDateClearsTheContractDate) {
  std::string htbh = CreateContract();
  // A space and a tab count as blank and store NULL. An empty amount, by contrast, is refused in
  // the test above.
  ApiAnswer answer = admin().PostJson(kAddPath, Amendment(htbh, "结束日期", "2024-12-31", " \t"));
  ASSERT_EQ(answer.code(), 200) << answer.body;
  EXPECT_EQ(ContractValue(htbh, "end_date"), std::nullopt);
}

TEST_F(AmendmentSync, ContentBeforeAndAfterMustDifferOnceAnItemIsNamed) {
  struct Case {
    const char* bgxm;
    const char* bgq;
    const char* bgh;
    bool refused;
  };
  // Surrounding blanks are ignored in the comparison, so " 1000" equals "1000 " and two blank
  // contents are equal too. With an empty item name the comparison is skipped and the amendment is
  // stored.
  const Case cases[] = {
      {"合同金额", " 1000", "1000 ", true},
      {"备注", "", "", true},
      {"备注", "  ", "\t", true},
      {"合同名称 ", "同", "同", true},  // an item outside the table is tested too
      {"", "同", "同", false},
      {"", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bgxm) + "|" + c.bgq + "|" + c.bgh);
    std::string htbh = CreateContract();
    ApiAnswer answer = admin().PostJson(kAddPath, Amendment(htbh, c.bgxm, c.bgq, c.bgh));
    EXPECT_EQ(answer.code(), c.refused ? 500 : 200) << answer.body;
    if (c.refused) {
      EXPECT_EQ(answer.msg(), kSameContent);
    }
    EXPECT_EQ(Amendments(htbh), c.refused ? 0 : 1);
    // Holds for the accepted cases too, because none of them names a known item.
    EXPECT_EQ(ContractValue(htbh, "htje"), "1000.00");
  }
}

TEST_F(AmendmentSync, ItemsOutsideTheTableLeaveTheContractAlone) {
  std::string htbh = CreateContract();
  // Item names match exactly: the trailing blank in the second one makes it an unknown item, so
  // the amendment is stored and htmc stays as it was.
  for (const char* item : {"备注", "合同名称 ", "合同状态"}) {
    SCOPED_TRACE(item);
    ApiAnswer answer = admin().PostJson(kAddPath, Amendment(htbh, item, "旧", "新"));
    EXPECT_EQ(answer.code(), 200) << answer.body;
  }
  EXPECT_EQ(Amendments(htbh), 3);
  EXPECT_EQ(ContractValue(htbh, "htmc"), "原名称");
}

TEST_F(AmendmentSync, AKnownItemNeedsItsContract) {
  std::string htbh = UniqueName("HT-none");
  ApiAnswer refused = admin().PostJson(kAddPath, Amendment(htbh, "合同名称", "旧", "新"));
  EXPECT_EQ(refused.code(), 500);
  EXPECT_EQ(refused.msg(), "找不到合同编号为 " + htbh + " 的合同记录：record not found");
  EXPECT_EQ(Amendments(htbh), 0);

  // The same absent contract is no obstacle when the item writes to no column, as nothing has to
  // be looked up.
  ApiAnswer stored = admin().PostJson(kAddPath, Amendment(htbh, "备注", "旧", "新"));
  EXPECT_EQ(stored.code(), 200) << stored.body;
  EXPECT_EQ(Amendments(htbh), 1);
}

TEST_F(AmendmentSync, UpdateWritesOntoTheContractItNames) {
  std::string first = CreateContract();
  std::string second = CreateContract();
  json body = Amendment(first, "合同名称", "原名称", "第一名");
  ASSERT_EQ(admin().PostJson(kAddPath, body).code(), 200);
  // The update route finds the amendment by id, which the body lacks until the row has been
  // stored.
  body["id"] = IdOf(body);
  ASSERT_GT(body["id"].get<int64_t>(), 0);

  body["htbh"] = second;
  body["bgh"] = "第二名";
  ApiAnswer moved = admin().PostJson(kUpdatePath, body);
  ASSERT_EQ(moved.code(), 200) << moved.body;
  // Moving the amendment to another contract does not undo what it wrote on the first one.
  EXPECT_EQ(ContractValue(first, "htmc"), "第一名");
  EXPECT_EQ(ContractValue(second, "htmc"), "第二名");

  // A refused sync keeps the amendment as it was.
  json bad = body;
  // Switches the item to the amount with text that is no number, so the sync has to fail after the
  // amendment has been named correctly.
  bad["bgxm"] = "合同金额";
  bad["bgh"] = "abc";
  ApiAnswer refused = admin().PostJson(kUpdatePath, bad);
  EXPECT_EQ(refused.code(), 500);
  EXPECT_EQ(refused.msg().rfind(kSyncFailed, 0), 0u) << refused.msg();
  auto kept = dal::GormDb()->Query("SELECT bgxm, bgh FROM contract_amendment WHERE id = ?",
                                   dal::MakeArgs(body["id"].get<int64_t>()));
  ASSERT_TRUE(kept.ok() && kept->rows.size() == 1);
  // Both fields still hold the values of the last successful update, so the refused one was not
  // stored in part.
  EXPECT_EQ(kept->rows[0][0], "合同名称");
  EXPECT_EQ(kept->rows[0][1], "第二名");

  // Deleting the amendment leaves the value it wrote.
  ASSERT_EQ(admin()
                .Delete("/files/contractAmendment/" + std::to_string(body["id"].get<int64_t>()))
                .code(),
            200);
  EXPECT_EQ(ContractValue(second, "htmc"), "第二名");
}

TEST_F(AmendmentSync, ConcurrentAmendmentsOfOneContractAllStore) {
  std::string htbh = CreateContract();
  // The column name doubles as the new value, so each expected result follows from the item
  // itself.
  const std::pair<const char*, const char*> items[] = {
      {"合同名称", "htmc"}, {"合同甲方", "htjf"}, {"合同乙方", "htyf"}, {"业务员", "ywy"}};
  std::vector<json> bodies;
  for (const auto& [label, column] : items) bodies.push_back(Amendment(htbh, label, "旧", column));
  auto answers = testing_support::PostJsonConcurrently(admin().token(), kAddPath, bodies);
  for (const ApiAnswer& answer : answers) EXPECT_EQ(answer.code(), 200) << answer.body;
  // All four values must survive. A request that wrote back the whole contract from an earlier
  // read would undo a neighbour's column here.
  for (const auto& [label, column] : items) EXPECT_EQ(ContractValue(htbh, column), column);
  EXPECT_EQ(Amendments(htbh), 4);
}

TEST_F(AmendmentSync, AmendmentsRacingANumberChangeFollowTheContract) {
  constexpr int kAmendments = 8;
  std::string old_htbh = CreateContract();
  std::string new_htbh = UniqueName("HT-renamed");
  // CountRows hands back the integer a query selects, so it serves to read the id here.
  int64_t contract_id =
      testing_support::CountRows("SELECT id FROM contract WHERE htbh = ?", dal::MakeArgs(old_htbh));
  std::vector<json> bodies;
  for (int i = 0; i < kAmendments; ++i)
    bodies.push_back(Amendment(old_htbh, "合同名称", "原名称", "名" + std::to_string(i)));
  ApiAnswer renamed;
  // The thread has a client of its own and shares just the token. It alone writes to renamed until
  // the join.
  std::thread rename([&] {
    ApiClient client;
    client.SetToken(admin().token());
    renamed = client.PostJson("/files/contract/updateContract",
                              {{"id", contract_id}, {"htbh", new_htbh}, {"htmc", "原名称"}});
  });
  auto answers = testing_support::PostJsonConcurrently(admin().token(), kAddPath, bodies);
  // Joined before any assertion that could return: destroying a thread that is still joinable ends
  // the process, and renamed must not be read earlier.
  rename.join();
  ASSERT_EQ(renamed.code(), 200) << renamed.body;

  // Each amendment came either before the change (and moved with the contract) or after it
  // (and found no contract under the old number); none failed on the other's locks.
  int64_t stored = 0;
  for (const ApiAnswer& answer : answers) {
    if (answer.code() == 200) {
      ++stored;
    } else {
      EXPECT_EQ(answer.msg(), "找不到合同编号为 " + old_htbh + " 的合同记录：record not found");
    }
  }
  EXPECT_EQ(Amendments(old_htbh), 0);
  // If five of the eight were stored and three refused, the new number must carry exactly five and
  // the old one none.
  EXPECT_EQ(Amendments(new_htbh), stored);
}

TEST_F(AmendmentSync, UpdateOfAMissingAmendmentWritesNoContract) {
  std::string htbh = CreateContract();
  json body = Amendment(htbh, "合同名称", "原名称", "无主之名");
  body["id"] = 987654321;
  ApiAnswer answer = admin().PostJson(kUpdatePath, body);
  EXPECT_EQ(answer.code(), 500);
  EXPECT_EQ(answer.msg(), "无效的合同变更记录ID");
  // The id is checked before the sync takes effect, so the refused update leaves the contract's
  // name in place.
  EXPECT_EQ(ContractValue(htbh, "htmc"), "原名称");
}

}  // namespace
