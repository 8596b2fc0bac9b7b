// A report whose read the database refuses is answered as a failure, never as a report without
// rows. The binary runs on a database of its own, so taking a table away harms no other test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/api_test_support.h"
#include "support/table_away.h"

namespace {

using testing_support::ApiAnswer;
using testing_support::ApiClient;

class ReportFailure : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing_support::UsePrivateDatabase("zdht_report_failure_" + std::to_string(::getpid()));
  }
};

TEST_F(ReportFailure, ListAndExportAnswerTheFailure) {
  ApiClient admin;
  ASSERT_FALSE(admin.LoginAsAdmin().empty());
  testing_support::TableAway away("payment_history");
  ApiAnswer list = admin.Get("/chart/paymentInfo/list?pageNum=1&pageSize=10");
  EXPECT_EQ(list.code(), 500) << list.body;
  EXPECT_EQ(list.msg(), "报表数据查询失败");
  ApiAnswer exported = admin.PostForm("/chart/paymentInfo/export", {{"isCurrent", "false"}});
  EXPECT_EQ(exported.status, 200);
  EXPECT_EQ(exported.code(), 500) << exported.body;
  EXPECT_EQ(exported.msg(), "报表数据查询失败");
}

}  // namespace
