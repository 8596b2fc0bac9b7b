#pragma once
// A test suite whose tests share one client signed in as the super user.
//
//   class ContractList : public testing_support::AdminSuite {};
//   TEST_F(ContractList, Pages) { ApiAnswer answer = admin().Get("/files/contract/list"); }

#include <gtest/gtest.h>

#include <memory>

#include "support/api_test_support.h"

namespace testing_support {

class AdminSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    admin_client_ = std::make_unique<ApiClient>();
    ASSERT_FALSE(admin_client_->LoginAsAdmin().empty());
  }
  static void TearDownTestSuite() { admin_client_.reset(); }

  static ApiClient& admin() { return *admin_client_; }

 private:
  static inline std::unique_ptr<ApiClient> admin_client_;
};

}  // namespace testing_support
