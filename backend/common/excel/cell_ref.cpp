/*
 * Converts between column numbers and A1 letters, whose digits run from 1 to 26 without a zero,
 * and refuses references past the sheet limits.
 */
#include "common/excel/cell_ref.h"

#include <algorithm>

namespace excel {

std::string ColumnLetters(int64_t column) {
  std::string letters;
  while (column > 0) {
    // Shifts the digit to 0..25: 28 becomes 27 and gives B, then 1 becomes 0 and gives A;
    // reversed, "AB".
    --column;
    letters += static_cast<char>('A' + column % 26);
    column /= 26;
  }
  std::reverse(letters.begin(), letters.end());
  return letters;
}

std::optional<CellRef> ParseCellRef(std::string_view ref) {
  CellRef out;
  size_t i = 0;
  // Absolute references ("$B$7") appear in defined names; tolerate the markers.
  if (i < ref.size() && ref[i] == '$') ++i;
  size_t letters_begin = i;
  for (; i < ref.size(); ++i) {
    char c = ref[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    out.column = out.column * 26 + (c - 'A' + 1);
    // Tested after each letter, so a long text is refused before the number can overflow.
    if (out.column > kMaxColumns) return std::nullopt;
  }
  if (i == letters_begin) return std::nullopt;
  if (i < ref.size() && ref[i] == '$') ++i;
  size_t digits_begin = i;
  for (; i < ref.size(); ++i) {
    char c = ref[i];
    if (c < '0' || c > '9') return std::nullopt;
    out.row = out.row * 10 + (c - '0');
    if (out.row > kMaxRows) return std::nullopt;
  }
  // "B" passes with row 0, "B0" does not.
  if (i > digits_begin && out.row == 0) return std::nullopt;
  return out;
}

}  // namespace excel
