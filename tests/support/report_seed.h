#pragma once
// Rows for the report tests, made with plain INSERTs, and the tools to read report answers:
// URL-encoded query strings and downloaded workbooks.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/excel/workbook_reader.h"
#include "framework/dal/executor.h"
#include "platform/result.h"

namespace testing_support {

// Column and value pairs of one row.
using Columns = std::vector<std::pair<std::string, dal::SqlValue>>;

// INSERT INTO table (columns) VALUES (?, ...); the new row's id. Fails the test on error.
int64_t InsertRow(const std::string& table, const Columns& columns);

// "key=value&..." with every value URL-encoded.
std::string QueryString(const std::vector<std::pair<std::string, std::string>>& params);

// Checks that a downloaded workbook holds the headers, then one row per list row with the cells
// ExpectedExportCells gives for it.
void ExpectWorkbookMatchesList(const std::string& bytes, const nlohmann::json& list_rows,
                               const std::vector<std::string>& headers,
                               const std::vector<std::string>& keys,
                               const std::set<std::string>& amounts);

// The cells a report export should hold for one list row: for each key, an amount (a key in
// `amounts`) with exactly two decimals, true as "是", false and null as empty cells, anything
// else as its text.
std::vector<std::string> ExpectedExportCells(const nlohmann::json& row,
                                             const std::vector<std::string>& keys,
                                             const std::set<std::string>& amounts);

// The keys of the first of the answer's "rows", in the order the body holds them.
std::vector<std::string> FirstRowKeys(const std::string& body);

// Today plus `days` as "YYYY-MM-DD" in the database server's calendar.
std::string DatabaseDatePlus(int64_t days);

}  // namespace testing_support
