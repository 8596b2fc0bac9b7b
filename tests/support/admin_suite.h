#pragma once
// A test suite whose tests share one client signed in as the super user, made once per suite.
//
//   class ContractRoutes : public testing_support::AdminSuite {};
//   TEST_F(ContractRoutes, ...) { ApiAnswer a = admin().Get("/files/contract/list"); }

#include <gtest/gtest.h>

#include <memory>

#include "support/api_test_support.h"

namespace testing_support {

class AdminSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  static ApiClient& admin();

 private:
  static std::unique_ptr<ApiClient> admin_;
};

}  // namespace testing_support
