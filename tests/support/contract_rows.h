#pragma once
// Rows of the contract area made and counted directly in the database by the contract tests;
// numbers should be unique per test.
//
//   int64_t id = testing_support::InsertContract([&](model::Contract& c) {
//     c.htbh = prefix + "-1";
//     c.end_date = datetime::Date::FromLocal(2025, 12, 31);
//   });

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/model/files/contract.h"

#include "framework/dal/gorm.h"
#include "support/api_test_support.h"

namespace testing_support {

// Stores the contract that fill describes and gives its id (0 when the insert failed, which
// the test is told of).
int64_t InsertContract(const std::function<void(model::Contract&)>& fill);

// "12.30" as an exact amount.
decimal::Decimal Money(const std::string& text);

// The five linked tables in the order the contract writes change them, each with its own unique
// number column (none for execution notes).
inline constexpr std::array<std::pair<const char*, const char*>, 5> kLinkedTables = {{
    {"payment_history", "sfbh"},
    {"contract_execution", ""},
    {"contract_amendment", "bgbh"},
    {"contract_breach", "wybh"},
    {"contract_claim", "spbh"},
}};

// One row in each linked table under htbh.
inline void InsertLinkedRows(const std::string& htbh) {
  for (const auto& [table, number] : kLinkedTables) {
    bool numbered = *number != '\0';
    std::string sql = std::string("INSERT INTO ") + table + " (htbh" +
                      (numbered ? std::string(", ") + number : "") + ") VALUES (?" +
                      (numbered ? ", ?" : "") + ")";
    dal::Args args = numbered ? dal::MakeArgs(htbh, UniqueName("L")) : dal::MakeArgs(htbh);
    auto inserted = dal::GormDb()->Exec(sql, args);
    EXPECT_TRUE(inserted.ok()) << inserted.error();
  }
}

// Rows under htbh per linked table, in table order: "11111" after InsertLinkedRows.
inline std::string LinkedRows(const std::string& htbh) {
  std::string out;
  for (const auto& [table, number] : kLinkedTables) {
    out += std::to_string(CountRows(
        std::string("SELECT COUNT(*) FROM ") + table + " WHERE htbh = ?", dal::MakeArgs(htbh)));
  }
  return out;
}

inline int64_t OperLogRows(const std::string& title, int business_type) {
  return CountRows("SELECT COUNT(*) FROM sys_oper_log WHERE title = ? AND business_type = ?",
                   dal::MakeArgs(title, business_type));
}

}  // namespace testing_support
