#pragma once
// Contract rows made directly in the database for a test; numbers should be unique per test.
//
//   int64_t id = testing_support::InsertContract([&](model::Contract& c) {
//     c.htbh = prefix + "-1";
//     c.end_date = datetime::Date::FromLocal(2025, 12, 31);
//   });

#include <cstdint>
#include <functional>
#include <string>

#include "app/model/files/contract.h"

namespace testing_support {

// Stores the contract that fill describes and gives its id (0 when the insert failed, which
// the test is told of).
int64_t InsertContract(const std::function<void(model::Contract&)>& fill);

// "12.30" as an exact amount.
decimal::Decimal Money(const std::string& text);

}  // namespace testing_support
