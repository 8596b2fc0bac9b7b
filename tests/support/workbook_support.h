#pragma once
// Workbooks for the import and export tests: one written from a table of cells, one read back
// from the bytes of an answer.

#include <string>
#include <vector>

#include "common/excel/workbook_reader.h"

namespace testing_support {

inline constexpr const char* kXlsxType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// sheet[i] is sheet row i + 1; an empty row writes no cell.
using Sheet = std::vector<std::vector<std::string>>;

// The bytes of an XLSX workbook with one sheet holding the cells as texts.
std::string WorkbookBytes(const Sheet& sheet);

// The rows of the first sheet of a workbook given as bytes (empty when it cannot be read; the
// failure is reported to the running test).
excel::Rows ReadWorkbookBytes(const std::string& bytes);

}  // namespace testing_support
