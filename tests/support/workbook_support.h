#pragma once
// Workbooks in tests: written from cell texts for the imports, and read back from the bytes an
// export answered.

#include <string>
#include <vector>

#include "common/excel/workbook_reader.h"

namespace testing_support {

inline constexpr const char* kXlsxType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// sheet[i] is sheet row i + 1; an empty row writes no cell.
using Sheet = std::vector<std::vector<std::string>>;

// The bytes of an XLSX workbook with one sheet, or with these sheets in order.
std::string WorkbookBytes(const Sheet& sheet);
std::string WorkbookBytes(const std::vector<Sheet>& sheets);

// The rows of the first sheet of an XLSX workbook given as bytes (test failures when it does
// not read).
excel::Rows ReadWorkbookBytes(const std::string& bytes);

}  // namespace testing_support
