/*
 * Signs one client in as the super user before a suite's first test and frees it after the last.
 */
#include "support/admin_suite.h"

namespace testing_support {

std::unique_ptr<ApiClient> AdminSuite::admin_;

void AdminSuite::SetUpTestSuite() {
  admin_ = std::make_unique<ApiClient>();
  ASSERT_FALSE(admin_->LoginAsAdmin().empty());
}

void AdminSuite::TearDownTestSuite() { admin_.reset(); }

ApiClient& AdminSuite::admin() { return *admin_; }

}  // namespace testing_support
