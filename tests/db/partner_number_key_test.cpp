// The unique key of partner numbers on a database that predates it: added once, refused (and the
// table left as it was) while stored numbers repeat, and from then on a repeated number is
// refused by the database while the empty number may repeat. The suite has a database of its own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "app/service/files/contract_service.h"
#include "app/service/files/partner_number_key.h"
#include "framework/dal/gorm.h"
#include "support/test_env.h"

namespace {

class PartnerNumberKey : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing_support::InitForTests();
    const std::string name = "zdht_partner_key_" + std::to_string(::getpid());
    auto made = testing_support::CreateDatabaseFromSchema(name);
    ASSERT_TRUE(made.ok()) << made.error();
    testing_support::SwitchDatabase(name);
  }

  static void Run(const std::string& sql) {
    auto done = dal::GormDb()->Exec(sql, {});
    ASSERT_TRUE(done.ok()) << sql << ": " << done.error();
  }
  static common::Status Insert(const std::string& dwbh) {
    auto done = dal::GormDb()->Exec("INSERT INTO partner_management (dwbh) VALUES (?)",
                                    dal::MakeArgs(dwbh));
    if (!done.ok()) return std::move(done).TakeError();
    return common::Ok();
  }
  static int64_t KeyColumns() {
    auto count = dal::SelectInt(*dal::GormDb(),
                                "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE "
                                "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'partner_management' "
                                "AND COLUMN_NAME = 'dwbh_unique'",
                                {});
    EXPECT_TRUE(count.ok()) << count.error();
    return count.ok() ? *count : -1;
  }
};

TEST_F(PartnerNumberKey, AnOlderTableGetsTheKeyOnceItsNumbersAreUnique) {
  Run("ALTER TABLE partner_management DROP KEY uk_partner_management_dwbh, DROP COLUMN "
      "dwbh_unique");
  ASSERT_EQ(KeyColumns(), 0);
  ASSERT_TRUE(Insert("P-1").ok());
  ASSERT_TRUE(Insert("P-1").ok());
  ASSERT_TRUE(Insert("").ok());

  auto refused = service::EnsurePartnerNumberKey(*dal::GormDb());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.kind(), common::ErrorKind::kDuplicateKey) << refused.error();
  EXPECT_EQ(KeyColumns(), 0);

  Run("DELETE FROM partner_management WHERE dwbh = 'P-1' ORDER BY id DESC LIMIT 1");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    auto added = service::EnsurePartnerNumberKey(*dal::GormDb());
    ASSERT_TRUE(added.ok()) << added.error();
    EXPECT_EQ(KeyColumns(), 1);
  }

  auto repeated = Insert("P-1");
  ASSERT_FALSE(repeated.ok());
  EXPECT_EQ(repeated.kind(), common::ErrorKind::kDuplicateKey) << repeated.error();
  EXPECT_TRUE(Insert("").ok());
  EXPECT_TRUE(Insert("p-1").ok());
  // The column stays out of "SELECT *".
  auto row = dal::GormDb()->Query("SELECT * FROM partner_management LIMIT 1", {});
  ASSERT_TRUE(row.ok()) << row.error();
  for (const std::string& column : row->columns) EXPECT_NE(column, "dwbh_unique");
}

}  // namespace
