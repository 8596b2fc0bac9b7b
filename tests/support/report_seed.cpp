/*
 * Puts rows into the test database and works out what a report's answers should hold. A test
 * inserts rows through the shared dal handle, asks for a list and its export with QueryString, and
 * hands both to ExpectWorkbookMatchesList, which compares them row by row through
 * ExpectedExportCells. The list answer is thus the measure for the workbook.
 */
#include "support/report_seed.h"

#include <gtest/gtest.h>

#include "common/decimal/decimal.h"
#include "framework/dal/gorm.h"
#include "framework/dal/query.h"
#include "framework/http/percent_encoding.h"
#include "support/api_test_support.h"
#include "support/test_env.h"

namespace testing_support {

// Table and column names go into the statement as they are, since placeholders can stand for
// values alone. Names and args grow in one loop, which keeps each value at its column's place. A
// failed insert gives 0.
int64_t InsertRow(const std::string& table, const Columns& columns) {
  std::string names;
  dal::Args args;
  for (const auto& [name, value] : columns) {
    names += (names.empty() ? "" : ", ") + name;
    args.push_back(value);
  }
  std::string sql =
      "INSERT INTO " + table + " (" + names + ") VALUES (" + dal::Placeholders(args.size()) + ")";
  auto done = dal::GormDb()->Exec(sql, args);
  EXPECT_TRUE(done.ok()) << sql << ": " << done.error();
  return done.ok() ? static_cast<int64_t>(done->last_insert_id) : 0;
}

std::string QueryString(const std::vector<std::pair<std::string, std::string>>& params) {
  std::string out;
  for (const auto& [key, value] : params)
    out += (out.empty() ? "" : "&") + key + "=" + http::PercentEncode(value);
  return out;
}

std::vector<std::string> ExpectedExportCells(const nlohmann::json& row,
                                             const std::vector<std::string>& keys,
                                             const std::set<std::string>& amounts) {
  std::vector<std::string> cells;
  for (const std::string& key : keys) {
    const nlohmann::json& value = row.at(key);
    // Amounts must come as JSON strings; get throws on a number or null. "1.5" is expected as
    // "1.50".
    if (amounts.count(key)) {
      auto amount = decimal::Decimal::Parse(value.get<std::string>());
      EXPECT_TRUE(amount.ok()) << key;
      cells.push_back(amount.ok() ? amount->StringFixed(2) : "");
    } else if (value.is_boolean()) {
      cells.push_back(value.get<bool>() ? "是" : "");
    } else if (value.is_null()) {
      cells.push_back("");
    } else if (value.is_string()) {
      cells.push_back(value.get<std::string>());
    } else {
      // Numbers land here, 7 as "7". Strings are taken before, because dump would put quotes
      // around them.
      cells.push_back(value.dump());
    }
  }
  return cells;
}

void ExpectWorkbookMatchesList(const std::string& bytes, const nlohmann::json& list_rows,
                               const std::vector<std::string>& headers,
                               const std::vector<std::string>& keys,
                               const std::set<std::string>& amounts) {
  auto rows = WorkbookRows(bytes);
  // The start of the bytes is shown because a failed download may hold a readable error text
  // instead of a workbook.
  ASSERT_TRUE(rows.ok()) << rows.error() << ": " << bytes.substr(0, 200);
  // One more for the header row: 3 list rows need 4 workbook rows. The assertion also guards the
  // indexing below.
  ASSERT_EQ(rows->size(), list_rows.size() + 1);
  EXPECT_EQ((*rows)[0], headers);
  for (size_t i = 0; i < list_rows.size(); ++i) {
    SCOPED_TRACE(i);
    excel::Row cells = (*rows)[i + 1];
    cells.resize(keys.size());  // the reader ends a row at its last filled cell
    EXPECT_EQ(cells, ExpectedExportCells(list_rows[i], keys, amounts));
  }
}

std::vector<std::string> FirstRowKeys(const std::string& body) {
  std::vector<std::string> keys;
  // ordered_json keeps the order of the body, where plain json would sort the keys by name.
  // Malformed text gives a discarded value, which is no object and so yields no keys.
  auto parsed = nlohmann::ordered_json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object() || !parsed["rows"].is_array() || parsed["rows"].empty()) return keys;
  for (const auto& item : parsed["rows"][0].items()) keys.push_back(item.key());
  return keys;
}

std::string DatabaseDatePlus(int64_t days) {
  // The cast makes the date arrive as text. Negative days go back, and 0 is today.
  auto set = dal::GormDb()->Query("SELECT CAST(DATE_ADD(CURDATE(), INTERVAL ? DAY) AS CHAR)",
                                  dal::MakeArgs(days));
  EXPECT_TRUE(set.ok()) << set.error();
  if (!set.ok() || set->rows.empty() || !set->rows[0][0]) return "";
  return *set->rows[0][0];
}

}  // namespace testing_support
