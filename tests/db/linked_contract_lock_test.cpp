// Linked records written while their contract's number changes: each kind's create waits for the
// change, which holds the contract row, and is stored under the new number, so that no record
// is left under a number no contract holds. The change is held open after it moved the linked
// rows, the create is let run into it, and only then does the change commit.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/service/files/contract_amendment_service.h"
#include "app/service/files/contract_breach_service.h"
#include "app/service/files/contract_claim_service.h"
#include "app/service/files/contract_execution_service.h"
#include "app/service/files/contract_service.h"
#include "app/service/files/payment_history_service.h"
#include "framework/dal/gorm.h"
#include "support/api_test_support.h"
#include "support/test_env.h"

namespace {

using testing_support::UniqueName;

struct LinkedKind {
  std::string table;
  // Creates a record of the kind under htbh in tx; gives its id.
  std::function<common::Result<int64_t>(dal::Executor& tx, const std::string& htbh)> create;
};

template <class Service, class Record>
LinkedKind Kind(std::string table, std::string Record::*number) {
  return {table, [number](dal::Executor& tx, const std::string& htbh) {
            Record record;
            record.htbh = htbh;
            if (number != nullptr) record.*number = UniqueName("N-");
            return Service(tx).Create(record);
          }};
}

const LinkedKind kKinds[] = {
    Kind<service::ContractAmendmentService, model::ContractAmendment>(
        "contract_amendment", &model::ContractAmendment::bgbh),
    Kind<service::ContractBreachService, model::ContractBreach>("contract_breach",
                                                                &model::ContractBreach::wybh),
    Kind<service::ContractClaimService, model::ContractClaim>("contract_claim",
                                                              &model::ContractClaim::spbh),
    Kind<service::ContractExecutionService, model::ContractExecution>("contract_execution",
                                                                      nullptr),
    Kind<service::PaymentHistoryService, model::PaymentHistory>("payment_history",
                                                                &model::PaymentHistory::sfbh),
};

class LinkedContractLock : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Lock waits of the test user's own transactions are seen only with this privilege; granted
    // before the first connection, which reads the user's global privileges once.
    const std::string user = testing_support::TestEnv::Get().servers().mysql_user;
    for (const char* host : {"127.0.0.1", "localhost"}) {
      auto granted =
          testing_support::RunRootSql("GRANT PROCESS ON *.* TO '" + user + "'@'" + host + "'");
      ASSERT_TRUE(granted.ok()) << granted.error();
    }
    testing_support::InitForTests();
  }
};

// Whether the connection's transaction waits for a lock. The server refreshes this table at
// most every 0.1 s, so it is read less often than that.
bool WaitsForALock(int64_t connection) {
  auto waiting = dal::SelectInt(*dal::GormDb(),
                                "SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE "
                                "trx_mysql_thread_id = ? AND trx_state = 'LOCK WAIT'",
                                dal::MakeArgs(connection));
  return waiting.ok() && *waiting > 0;
}

TEST_F(LinkedContractLock, CreatesDuringANumberChangeEndUnderTheNewNumber) {
  for (const LinkedKind& kind : kKinds) {
    SCOPED_TRACE(kind.table);
    const std::string old_number = UniqueName("HT-old");
    const std::string new_number = UniqueName("HT-new");
    auto inserted = dal::GormDb()->Exec("INSERT INTO contract (htbh, htje) VALUES (?, 100)",
                                        dal::MakeArgs(old_number));
    ASSERT_TRUE(inserted.ok()) << inserted.error();
    const auto contract_id = static_cast<int64_t>(inserted->last_insert_id);

    // The number change, moved the linked rows, not committed yet.
    auto change = dal::Transaction::Begin(*dal::GormDb());
    ASSERT_TRUE(change.ok()) << change.error();
    dto::SaveContract renamed;
    renamed.id = contract_id;
    renamed.htbh = new_number;
    renamed.htje = *decimal::Decimal::Parse("100");
    auto updated = service::ContractService(**change).UpdateContract(renamed);
    ASSERT_TRUE(updated.ok()) << updated.error();

    std::atomic<int64_t> connection{0};
    std::atomic<bool> done{false};
    int64_t id = 0;
    common::Status created;
    std::thread writer([&] {
      created = dal::WithTransaction(*dal::GormDb(), [&](dal::Transaction& tx) -> common::Status {
        auto own = dal::SelectInt(tx, "SELECT CONNECTION_ID()", {});
        if (!own.ok()) return std::move(own).TakeError();
        connection = *own;
        auto made = kind.create(tx, old_number);
        if (!made.ok()) return std::move(made).TakeError();
        id = *made;
        return common::Ok();
      });
      done = true;
    });
    // Bounded, so that a writer that never reaches the change fails instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && !(connection != 0 && WaitsForALock(connection)) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(done) << "the create did not wait for the number change";
    ASSERT_TRUE((*change)->Commit().ok());
    writer.join();

    ASSERT_TRUE(created.ok()) << created.error();
    auto stored =
        dal::GormDb()->Query("SELECT htbh FROM " + kind.table + " WHERE id = ?", dal::MakeArgs(id));
    ASSERT_TRUE(stored.ok()) << stored.error();
    ASSERT_EQ(stored->rows.size(), 1u);
    EXPECT_EQ(stored->rows[0][0].value_or(""), new_number);
  }
}

}  // namespace
