#pragma once
// A fast reader for <row> elements of the shape every spreadsheet writer produces. A row that
// holds anything else (comments, CDATA, unknown elements, odd entities) is refused, and the
// full XML parser reads it instead, so the fast path never decides what a row means on a guess.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace excel {

struct ScannedCell {
  std::string_view ref;   // the r attribute; empty when absent
  std::string_view type;  // the t attribute
  int64_t style = 0;      // the s attribute
  bool has_value = false;
  std::string value;  // text of <v>, entities decoded
  bool has_inline = false;
  std::string inline_text;  // text of <is>: its <t>, or the <t> of each run
};

struct ScannedRow {
  std::string_view ref;  // the r attribute; empty when absent
  std::vector<ScannedCell> cells;
  size_t used = 0;  // cells in use (the vector is reused across rows)
};

// Reads one complete row element; false when the text is not of the usual shape.
bool ScanRow(std::string_view text, ScannedRow& row);

}  // namespace excel
