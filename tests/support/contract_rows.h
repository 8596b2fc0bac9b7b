#pragma once
// Rows of the contract area made and counted directly in the database by the contract tests.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "framework/dal/gorm.h"
#include "support/api_test_support.h"

namespace testing_support {

// The five linked tables in the order the contract writes change them, each with its own unique
// number column (none for execution notes).
inline constexpr std::array<std::pair<const char*, const char*>, 5> kLinkedTables = {{
    {"payment_history", "sfbh"},
    {"contract_execution", ""},
    {"contract_amendment", "bgbh"},
    {"contract_breach", "wybh"},
    {"contract_claim", "spbh"},
}};

inline int64_t SelectCount(const std::string& sql, const dal::Args& args = {}) {
  auto n = dal::SelectInt(*dal::GormDb(), sql, args);
  EXPECT_TRUE(n.ok()) << n.error();
  return n.ok() ? *n : -1;
}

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
    out += std::to_string(SelectCount(
        std::string("SELECT COUNT(*) FROM ") + table + " WHERE htbh = ?", dal::MakeArgs(htbh)));
  }
  return out;
}

inline int64_t OperLogRows(const std::string& title, int business_type) {
  return SelectCount("SELECT COUNT(*) FROM sys_oper_log WHERE title = ? AND business_type = ?",
                     dal::MakeArgs(title, business_type));
}

}  // namespace testing_support
