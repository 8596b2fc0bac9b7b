// Number suggestions of the numbered linked-record kinds, against the real database. Each case
// runs in a transaction that is rolled back, so the settings row and the tables that other tests
// share are never changed for them.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/service/files/contract_amendment_service.h"
#include "app/service/files/contract_breach_service.h"
#include "app/service/files/contract_claim_service.h"
#include "app/service/files/payment_history_service.h"
#include "framework/dal/gorm.h"
#include "framework/datetime/datetime.h"
#include "support/test_env.h"

namespace {

struct NumberedKind {
  std::string table;
  std::string column;
  std::string flag;
  std::string prefix;
  std::function<std::string(dal::Executor&, std::string_view)> suggest;
};

template <class Service>
std::function<std::string(dal::Executor&, std::string_view)> SuggestWith() {
  return
      [](dal::Executor& db, std::string_view isadd) { return Service(db).GetNumberAutoSet(isadd); };
}

const NumberedKind kKinds[] = {
    {"contract_amendment", "bgbh", "htbgid_add", "BG-",
     SuggestWith<service::ContractAmendmentService>()},
    {"contract_breach", "wybh", "htwyid_add", "WY-", SuggestWith<service::ContractBreachService>()},
    {"contract_claim", "spbh", "htspid_add", "SP-", SuggestWith<service::ContractClaimService>()},
    {"payment_history", "sfbh", "sfkid_add", "SF-", SuggestWith<service::PaymentHistoryService>()},
};

class LinkedNumbering : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::InitForTests(); }

  static void Run(dal::Transaction& tx, const std::string& sql, const dal::Args& args = {}) {
    auto done = tx.Exec(sql, args);
    ASSERT_TRUE(done.ok()) << done.error();
  }
};

TEST_F(LinkedNumbering, SuggestionFollowsTheSwitchAndTheDaysLatestNumber) {
  const std::string day = datetime::Date::Now().Format("20060102");
  for (const NumberedKind& kind : kKinds) {
    SCOPED_TRACE(kind.table);
    auto tx = dal::Transaction::Begin(*dal::GormDb());
    ASSERT_TRUE(tx.ok()) << tx.error();
    dal::Transaction& db = **tx;
    const std::string prefix = kind.prefix + day + "-";
    auto store = [&](const std::string& number) {
      Run(db, "INSERT INTO " + kind.table + " (htbh, " + kind.column + ") VALUES ('HT-num', ?)",
          dal::MakeArgs(number));
    };

    // Numbering switched off: only a request that insists gets a number.
    Run(db, "UPDATE baseset SET " + kind.flag + " = 0 ORDER BY id LIMIT 1");
    for (const char* isadd : {"", "false", "0", "yes", "TRUe"}) {
      SCOPED_TRACE(isadd);
      EXPECT_EQ(kind.suggest(db, isadd), "");
    }
    for (const char* isadd : {"1", "t", "T", "TRUE", "true", "True"}) {
      SCOPED_TRACE(isadd);
      EXPECT_EQ(kind.suggest(db, isadd), prefix + "0001");
    }

    // Switched on: the number after the most recently stored one of the day.
    Run(db, "UPDATE baseset SET " + kind.flag + " = 1 ORDER BY id LIMIT 1");
    struct Step {
      std::string stored;
      std::string suggested;
    };
    const Step steps[] = {
        {prefix + "0041", prefix + "0042"},
        {kind.prefix + "20000101-0500", prefix + "0042"},  // another day
        {prefix + "0007", prefix + "0008"},                // highest id, not highest number
        {prefix + "00A1", ""},
        {prefix + "X1", ""},
        {prefix + "9999", prefix + "0000"},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.stored);
      store(step.stored);
      EXPECT_EQ(kind.suggest(db, "false"), step.suggested);
    }

    // Without a settings row numbering counts as off.
    Run(db, "DELETE FROM baseset");
    EXPECT_EQ(kind.suggest(db, ""), "");
    EXPECT_EQ(kind.suggest(db, "true"), prefix + "0000");
    (*tx)->Rollback();
  }
}

}  // namespace
