#pragma once
// Cell addresses in the A1 form: bijective base-26 column letters followed by the row number.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace excel {

// The largest sheet a workbook can hold.
inline constexpr int64_t kMaxRows = 1048576;
inline constexpr int64_t kMaxColumns = 16384;

// Column 1 is "A", 26 "Z", 27 "AA", 53 "BA". Numbers below 1 give the empty text.
std::string ColumnLetters(int64_t column);

// "B7" -> column 2, row 7 (both from 1). The row part may be absent ("B").
struct CellRef {
  int64_t column = 0;
  int64_t row = 0;  // 0 when the reference names no row
};
// Letters are read regardless of case; references beyond the largest sheet give nothing.
std::optional<CellRef> ParseCellRef(std::string_view ref);

}  // namespace excel
