#pragma once
// Workbooks in tests: one written from a table of texts (for imports), and the rows of one read
// back (from an export's bytes).

#include <string>
#include <vector>

#include "common/excel/workbook_reader.h"

namespace testing_support {

// sheet[i] is sheet row i + 1; every cell is written as a text, and an empty row writes none.
using Sheet = std::vector<std::vector<std::string>>;
std::string WorkbookBytes(const Sheet& sheet);

// The rows of the first sheet of a workbook given as bytes (empty when it does not read, which
// the test is told of).
excel::Rows ReadWorkbookBytes(const std::string& bytes);

}  // namespace testing_support
