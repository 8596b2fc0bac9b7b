// Reads of the contract summaries and of the column display settings that the database refuses:
// a real MariaDB account without any table privilege makes every query fail, and the services
// say so instead of answering zeros or an empty column list (the dashboard alone goes on).

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "app/service/files/contract_dashboard_rules.h"
#include "app/service/files/contract_statistics_service.h"
#include "app/service/files/field_show_service.h"
#include "framework/dal/gorm.h"
#include "support/test_env.h"

namespace {

// Shares one account and one pool among its tests. The account is created without any grant, so it
// can log in but has no right to read a table.
class RefusedReads : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing_support::InitForTests();
    const auto& env = testing_support::TestEnv::Get();
    // The process id keeps test runs on one server from creating or dropping each other's account.
    user_ = "cs_norights_" + std::to_string(getpid());
    const std::string password = "norights-pass";
    ASSERT_TRUE(testing_support::RunRootSql("CREATE USER IF NOT EXISTS '" + user_ +
                                            "'@'%' IDENTIFIED BY '" + password + "'")
                    .ok());
    const config::Config& c = env.config();
    dal::GormOptions options;
    options.host = c.mysql.host;
    options.port = c.mysql.port;
    options.database = c.mysql.database;
    options.username = user_;
    options.password = password;
    options.charset = c.mysql.charset;
    options.max_open_conns = 2;
    options.max_idle_conns = 1;
    // Opening must succeed here; the refusal is expected later, from the services' own queries.
    auto db = dal::Gorm::Open(options);
    ASSERT_TRUE(db.ok()) << db.error();
    db_ = std::move(*db);
  }
  static void TearDownTestSuite() {
    // The pool goes before its account, because DROP USER does not end sessions that are already
    // open.
    db_.reset();
    testing_support::RunRootSql("DROP USER IF EXISTS '" + user_ + "'@'%'").ok();
  }

  static std::string user_;
  static std::unique_ptr<dal::Gorm> db_;
};

std::string RefusedReads::user_;
std::unique_ptr<dal::Gorm> RefusedReads::db_;

TEST_F(RefusedReads, StatisticsAndChartAnswerTheError) {
  // Stops the test when the suite setup left no pool, instead of dereferencing null.
  ASSERT_TRUE(db_);
  service::ContractStatisticsService stats(*db_);
  auto figures = stats.GetContractStatistics({});
  ASSERT_FALSE(figures.ok());
  // Looking for "denied" tells a refused privilege from another failure, such as a lost
  // connection.
  EXPECT_NE(figures.error().find("denied"), std::string::npos) << figures.error();
  auto chart = stats.GetContractChartData("htzt", {});
  ASSERT_FALSE(chart.ok());
  EXPECT_NE(chart.error().find("denied"), std::string::npos) << chart.error();
}

TEST_F(RefusedReads, DashboardGoesOnWithZeros) {
  ASSERT_TRUE(db_);
  // The dashboard returns a plain value with no error to ask for, so failed queries show only as
  // zeros and empty lists.
  auto result =
      service::ContractStatisticsService(*db_).GetContractDashboard(30, service::LocalToday());
  EXPECT_EQ(result.total, 0);
  EXPECT_TRUE(result.total_amount.IsZero());
  EXPECT_TRUE(result.urgent.empty());
  EXPECT_EQ(result.risk.risk_score, 0);
  EXPECT_EQ(result.risk.risk_level, "low");
  // The score breakdown keeps its six parts even when no figure could be read.
  EXPECT_EQ(result.risk.score_parts.size(), 6u);
}

TEST_F(RefusedReads, ColumnSettingsAnswerTheError) {
  ASSERT_TRUE(db_);
  service::FieldShowService columns(*db_);
  auto list = columns.GetFieldShowList("contract");
  ASSERT_FALSE(list.ok());
  EXPECT_NE(list.error().find("denied"), std::string::npos) << list.error();
  EXPECT_FALSE(columns.GetCustomFiledById(1).ok());
}

}  // namespace
