#pragma once
// The floor of the export benchmarks: a constant-memory libxlsxwriter sheet with the export's
// header and striped data formats, written cell by cell by the benchmark itself.

#include <xlsxwriter.h>

#include <string>

namespace bench {

struct RawSheet {
  lxw_workbook* workbook = nullptr;
  lxw_worksheet* sheet = nullptr;
  lxw_format* header = nullptr;
  lxw_format* odd = nullptr;
  lxw_format* even = nullptr;
};

inline lxw_format* StripeFormat(lxw_workbook* wb, lxw_color_t color, bool centred) {
  lxw_format* format = workbook_add_format(wb);
  format_set_pattern(format, LXW_PATTERN_SOLID);
  format_set_bg_color(format, color);
  format_set_border(format, LXW_BORDER_THIN);
  if (centred) format_set_align(format, LXW_ALIGN_CENTER);
  return format;
}

inline RawSheet OpenRawSheet(const std::string& path, bool centred) {
  lxw_workbook_options options = {};
  options.constant_memory = LXW_TRUE;
  RawSheet raw;
  raw.workbook = workbook_new_opt(path.c_str(), &options);
  raw.sheet = workbook_add_worksheet(raw.workbook, nullptr);
  raw.header = workbook_add_format(raw.workbook);
  format_set_bold(raw.header);
  format_set_pattern(raw.header, LXW_PATTERN_SOLID);
  format_set_bg_color(raw.header, 0xE7E7ED);
  format_set_border(raw.header, LXW_BORDER_THIN);
  raw.odd = StripeFormat(raw.workbook, 0xFFFFFF, centred);
  raw.even = StripeFormat(raw.workbook, 0xF2F2F2, centred);
  return raw;
}

}  // namespace bench
