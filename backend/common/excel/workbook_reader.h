#pragma once
// Reading XLSX workbooks for the imports: the sheet list and the rows of a sheet as the texts
// its cells show.
//
//   auto book = excel::Workbook::Open(path);
//   if (!book.ok()) return Fail(book.error());
//   auto rows = book->ReadRows(0);                    // the first sheet
//   if (!rows.ok()) return Fail("读取Excel行数据失败: " + rows.error());
//   const std::string& title = excel::CellAt((*rows)[0], 0);   // A1
//
// Row i of ReadRows is the sheet's row i + 1: empty rows inside the sheet are empty vectors,
// empty rows after the last filled one are left out, and each row ends at its last filled cell.
// Cell texts: shared and inline strings (rich text runs joined), numbers as a spreadsheet shows
// plain numbers ("100000", "1.5"), booleans "TRUE"/"FALSE", error values as written ("#N/A"),
// and numbers whose style is a date or time format as "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or
// "HH:MM:SS". A broken file or part gives an error, never a crash.

#include <zip.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/excel/number_format.h"
#include "platform/result.h"

namespace excel {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// The cell of a row at a column counted from 0; the empty text beyond the row's end.
const std::string& CellAt(const Row& row, size_t column);

// A cell text without Unicode white space at either end (the ideographic space U+3000, no-break
// space and the other space separators included), as the imports compare cells.
std::string_view TrimCell(std::string_view text);

// True when every cell is empty after TrimCell (a row without cells included).
bool IsBlankRow(const Row& row);

class Workbook {
 public:
  // Opens an XLSX file and reads its sheet list, shared strings and cell styles.
  static common::Result<Workbook> Open(const std::string& path);

  Workbook(Workbook&&) noexcept;
  Workbook& operator=(Workbook&&) noexcept;
  ~Workbook();

  // Sheet names in the workbook's order.
  std::vector<std::string> SheetNames() const;

  // The rows of the sheet at `index` in sheet order (0 is the first sheet).
  common::Result<Rows> ReadRows(size_t index) const;
  common::Result<Rows> ReadRows(std::string_view sheet_name) const;

  // Calls on_row for every row element of the sheet in document order with its sheet row number
  // (from 1) and its cells placed by column (trailing empty cells removed). Rows without any cell
  // may be reported; rows absent from the sheet are not. Memory stays flat with the row count.
  using RowVisitor = std::function<common::Status(int64_t row_number, Row& cells)>;
  common::Status ForEachRow(size_t index, const RowVisitor& on_row) const;

 private:
  struct State;

  explicit Workbook(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace excel
