/*
 * Makes contract rows and exact amounts for tests, reporting failures to gtest.
 */
#include "support/contract_rows.h"

#include <gtest/gtest.h>

#include "framework/dal/crud.h"
#include "framework/dal/gorm.h"

namespace testing_support {

// The id is read after Insert, which must have written it into the model.
int64_t InsertContract(const std::function<void(model::Contract&)>& fill) {
  model::Contract contract;
  fill(contract);
  auto inserted = dal::Insert(*dal::GormDb(), contract);
  EXPECT_TRUE(inserted.ok()) << inserted.error();
  return inserted.ok() ? contract.id : 0;
}

// Unparsable text fails the test and gives a default Decimal.
decimal::Decimal Money(const std::string& text) {
  auto value = decimal::Decimal::Parse(text);
  EXPECT_TRUE(value.ok()) << value.error();
  return value.ok() ? *value : decimal::Decimal();
}

}  // namespace testing_support
