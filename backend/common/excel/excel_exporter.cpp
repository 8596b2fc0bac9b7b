/*
 * Builds a one-sheet workbook in a temporary file with libxlsxwriter and hands it out as bytes, as
 * a file or as an HTTP download. The setters collect headers, field names and options; Begin turns
 * them once into cell formats and the header row, and AddRow appends data rows below it. Finish
 * runs the pending row callback, if there is one, and closes the workbook. The three export calls
 * each start with Finish, so an exporter delivers its workbook once. Settings that go into
 * formats, widths or headers must be in place before the first row.
 */
#include "common/excel/excel_exporter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

#include "common/excel/cell_ref.h"
#include "common/excel/number_format.h"
#include "common/upload/temp_file.h"
#include "framework/http/context.h"

namespace excel {

namespace {

// The longest text a cell holds, in characters.
constexpr size_t kMaxCellChars = 32767;

// Strips blanks and tabs only; the result is a view into the caller's text.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// "#RRGGBB" (or "RRGGBB") to the writer's colour; black has its own code there.
std::optional<lxw_color_t> ParseColor(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  // Short forms such as "#FFF" and the empty text give no colour, which Begin reports as an error.
  if (text.size() != 6) return std::nullopt;
  lxw_color_t rgb = 0;
  for (char c : text) {
    int v = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (v < 0) return std::nullopt;
    rgb = rgb * 16 + static_cast<lxw_color_t>(v);
  }
  // A bare 0 means "no colour set" to the library.
  return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
}

// The fallback replaces an empty word only. An unknown word, or one in another case such as
// "Left", gives nothing and makes Begin fail.
std::optional<uint8_t> HorizontalAlign(std::string_view word, std::string_view fallback) {
  if (word.empty()) word = fallback;
  if (word == "left") return LXW_ALIGN_LEFT;
  if (word == "center") return LXW_ALIGN_CENTER;
  if (word == "right") return LXW_ALIGN_RIGHT;
  if (word == "fill") return LXW_ALIGN_FILL;
  if (word == "justify") return LXW_ALIGN_JUSTIFY;
  if (word == "centerContinuous") return LXW_ALIGN_CENTER_ACROSS;
  if (word == "distributed") return LXW_ALIGN_DISTRIBUTED;
  return std::nullopt;
}

std::optional<uint8_t> VerticalAlign(std::string_view word) {
  if (word.empty() || word == "center") return LXW_ALIGN_VERTICAL_CENTER;
  if (word == "top") return LXW_ALIGN_VERTICAL_TOP;
  if (word == "bottom") return LXW_ALIGN_VERTICAL_BOTTOM;
  if (word == "justify") return LXW_ALIGN_VERTICAL_JUSTIFY;
  if (word == "distributed") return LXW_ALIGN_VERTICAL_DISTRIBUTED;
  return std::nullopt;
}

// Length of the valid UTF-8 character at text[i], or 0.
size_t Utf8Length(std::string_view text, size_t i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  // The lead byte's high bits tell the length: 0xE4 >> 4 is 14, so three bytes. Continuation bytes
  // (0x80 to 0xBF) and 0xF8 upward cannot start a character and give 0.
  size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  // The second byte exposes forms that fit the bit pattern but are not valid: overlong encodings
  // (0xC0, 0xC1, 0xE0 below 0xA0, 0xF0 below 0x90), surrogates (0xED from 0xA0) and values above
  // U+10FFFF (0xF4 from 0x90).
  unsigned char c1 = len > 1 ? static_cast<unsigned char>(text[i + 1]) : 0;
  if (len == 2 && c < 0xC2) return 0;
  if (len == 3 && ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0))) return 0;
  if (len == 4 && (c > 0xF4 || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90))) return 0;
  return len;
}

// The text as the workbook can hold it: valid UTF-8 (bad bytes become U+FFFD) of at most
// kMaxCellChars characters. Returns text itself when it already is, else a copy in scratch.
const char* CellText(const std::string& text, std::string& scratch) {
  size_t chars = 0, i = 0;
  bool ascii = true;
  // In pure ASCII bytes and characters are the same count, so the size alone decides and the
  // decoding scan is skipped.
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii && text.size() <= kMaxCellChars) return text.c_str();
  for (; i < text.size(); ++chars) {
    size_t len = Utf8Length(text, i);
    // Stops at the first bad byte or at the character limit; i then marks the end of the prefix
    // that can be kept as it is.
    if (len == 0 || chars == kMaxCellChars) break;
    i += len;
  }
  if (i == text.size()) return text.c_str();
  scratch.assign(text, 0, i);
  // When the limit stopped the scan, chars already equals it and this loop adds nothing, which
  // cuts the text at a character boundary.
  for (; i < text.size() && chars < kMaxCellChars; ++chars) {
    size_t len = Utf8Length(text, i);
    if (len == 0) {
      scratch += "\xEF\xBF\xBD";
      // Each bad byte is replaced singly and counts as one character: "a", 0xFF, "b" becomes three
      // characters.
      ++i;
      continue;
    }
    scratch.append(text, i, len);
    i += len;
  }
  return scratch.c_str();
}

std::string WriterError(lxw_error error) { return lxw_strerror(error); }

// A quote would end the quoted file name and a line break would end the header line, so each
// becomes an underscore.
std::string HeaderValueSafe(std::string text) {
  for (char& c : text)
    if (c == '"' || c == '\r' || c == '\n') c = '_';
  return text;
}

}  // namespace

// "-0012.50" splits into "0012" and "50", which shrink to "12" and "5" and give "-12.5". A leading
// plus is dropped.
std::string PlainDecimalText(std::string_view text) {
  size_t digits_begin = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  size_t dot = text.find('.');
  std::string_view int_part = text.substr(
      digits_begin, dot == std::string_view::npos ? std::string_view::npos : dot - digits_begin);
  std::string_view frac = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  auto all_digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // Texts of another form, such as "1e3" or ".5", come back unchanged. This also handles the empty
  // text, so text[0] below exists.
  if (int_part.empty() || !all_digits(int_part) || !all_digits(frac)) return std::string(text);
  while (!frac.empty() && frac.back() == '0') frac.remove_suffix(1);
  while (int_part.size() > 1 && int_part.front() == '0') int_part.remove_prefix(1);
  bool zero = int_part == "0" && frac.empty();
  std::string out = (text[0] == '-' && !zero) ? "-" : "";
  out += int_part;
  if (!frac.empty()) out += "." + std::string(frac);
  return out;
}

// A preset look with striped rows; fields not assigned here keep the defaults of ExportOptions.
ExportOptions StandardExportOptions() {
  ExportOptions o;
  o.header_row_height = 20;
  o.data_row_height = 18;
  o.header_font_size = 12;
  o.data_font_size = 12;
  o.header_bg_color = "#E7E7ED";
  o.header_font_color = "#000000";
  o.data_bg_color_even = "#F2F2F2";
  o.data_bg_color_odd = "#FFFFFF";
  o.default_column_width = 15;
  o.enable_stripe = true;
  o.data_align_h = "center";
  o.data_align_v = "center";
  return o;
}

// Returns the value of the first item whose name equals key. A missing key and an empty value both
// give "".
std::string ParseExportTag(std::string_view tag, std::string_view key) {
  if (tag.empty()) return "";
  // One semicolon anywhere makes it the only separator, so values may then hold commas:
  // "header=a,b;width=20" gives "a,b" for "header".
  char separator = tag.find(';') != std::string_view::npos ? ';' : ',';
  size_t start = 0;
  while (start <= tag.size()) {
    size_t end = tag.find(separator, start);
    if (end == std::string_view::npos) end = tag.size();
    std::string_view item = Trim(tag.substr(start, end - start));
    // After the last item start becomes size + 1, which ends the loop.
    start = end + 1;
    size_t eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    // Splits at the first '=', so "k=a=b" gives "a=b" for "k".
    if (Trim(item.substr(0, eq)) == key) return std::string(Trim(item.substr(eq + 1)));
  }
  return "";
}

struct ExcelExporter::Writer {
  upload::TempFile file;
  // The library options take a bare pointer to this text, so it has to live as long as the
  // workbook.
  std::string tmpdir;
  lxw_workbook* workbook = nullptr;  // freed by workbook_close, or here when not closed
  lxw_worksheet* sheet = nullptr;
  lxw_format* data_odd = nullptr;
  lxw_format* data_even = nullptr;
  bool closed = false;

  ~Writer() {
    if (workbook && !closed) lxw_workbook_free(workbook);
  }
};

// Writer is a complete type only from here on, which destroying writer_ requires.
ExcelExporter::ExcelExporter() = default;
ExcelExporter::~ExcelExporter() = default;

// The name goes without an extension; ExportAndDownload appends ".xlsx".
ExcelExporter& ExcelExporter::SetFileName(std::string name) {
  file_name_ = std::move(name);
  return *this;
}

ExcelExporter& ExcelExporter::SetOptions(ExportOptions options) {
  options_ = std::move(options);
  return *this;
}

// Headers and field names belong together by position: the i-th of each describes column i.
ExcelExporter& ExcelExporter::SetHeadersAndFields(std::vector<std::string> headers,
                                                  std::vector<std::string> field_names) {
  headers_ = std::move(headers);
  field_names_ = std::move(field_names);
  field_columns_type_ = nullptr;
  return *this;
}

// Columns without a positive width take default_column_width as it stands now, so SetOptions has
// to come first for its value to count.
ExcelExporter& ExcelExporter::SetColumns(const std::vector<Column>& columns) {
  headers_.clear();
  field_names_.clear();
  column_widths_.clear();
  for (const auto& c : columns) {
    headers_.push_back(c.header);
    field_names_.push_back(c.key);
    column_widths_.push_back(c.width > 0 ? c.width : options_.default_column_width);
  }
  field_columns_type_ = nullptr;
  return *this;
}

// Does nothing when no field source is set. The exclusions and the default width are read during
// this call, so options belong before it.
ExcelExporter& ExcelExporter::SetAutoHeadersFromStruct() {
  if (data_fields_) ApplyAutoHeaders(*data_fields_());
  return *this;
}

void ExcelExporter::ApplyAutoHeaders(const std::vector<record::FieldMeta>& fields) {
  std::vector<std::string> headers, names;
  std::vector<double> widths;
  for (const record::FieldMeta& f : fields) {
    if (f.header.empty()) continue;
    // Exclusions are matched against the member name, not the header text.
    if (std::find(options_.exclude_fields.begin(), options_.exclude_fields.end(), f.member) !=
        options_.exclude_fields.end())
      continue;
    headers.push_back(f.header);
    names.push_back(f.member);
    widths.push_back(f.width > 0 ? f.width : options_.default_column_width);
  }
  headers_ = std::move(headers);
  field_names_ = std::move(names);
  column_widths_ = std::move(widths);
  field_columns_type_ = nullptr;
}

// Safe to repeat: once writer_ is set, further calls return at once. On failure writer_ stays
// empty, and the local Writer frees the workbook it may have opened.
common::Status ExcelExporter::Begin() {
  if (writer_) return common::Ok();
  if (headers_.empty() || field_names_.empty()) return common::MakeError("表头或字段名不能为空");

  const ExportOptions& o = options_;
  auto header_bg = ParseColor(o.header_bg_color);
  auto header_font = ParseColor(o.header_font_color);
  auto even_bg = ParseColor(o.data_bg_color_even);
  auto odd_bg = ParseColor(o.data_bg_color_odd);
  // Colours and alignments are checked before a temporary file is created.
  for (const auto& [value, text] :
       {std::pair{header_bg, &o.header_bg_color}, std::pair{header_font, &o.header_font_color},
        std::pair{even_bg, &o.data_bg_color_even}, std::pair{odd_bg, &o.data_bg_color_odd}}) {
    if (!value) return common::MakeError("invalid color: \"" + *text + "\"");
  }
  auto header_h = HorizontalAlign(o.header_align_h, "center");
  auto header_v = VerticalAlign(o.header_align_v);
  auto data_h = HorizontalAlign(o.data_align_h, "left");
  auto data_v = VerticalAlign(o.data_align_v);
  if (!header_h || !header_v || !data_h || !data_v)
    return common::MakeError("invalid alignment: \"" + o.header_align_h + "\", \"" +
                             o.header_align_v + "\", \"" + o.data_align_h + "\", \"" +
                             o.data_align_v + "\"");

  auto writer = std::make_unique<Writer>();
  auto file = upload::TempFile::CreateInSystemTemp("zdht-export-", ".xlsx");
  if (!file.ok()) return std::move(file).TakeError();
  writer->file = std::move(file).value();
  writer->tmpdir = upload::SystemTempDir();
  lxw_workbook_options workbook_options = {};
  // In this mode the library keeps just the current row in memory and flushes it when a later one
  // starts, so rows must be written from top to bottom.
  workbook_options.constant_memory = LXW_TRUE;
  workbook_options.tmpdir = writer->tmpdir.data();
  workbook_options.use_zip64 = LXW_FALSE;
  writer->workbook = workbook_new_opt(writer->file.path().c_str(), &workbook_options);
  if (!writer->workbook) return common::MakeError("创建Excel文件失败");
  writer->sheet = workbook_add_worksheet(writer->workbook, nullptr);  // "Sheet1"
  if (!writer->sheet) return common::MakeError("创建Excel文件失败");

  // The workbook owns the formats made here and frees them with itself.
  auto header_format = [&](lxw_color_t font_color) {
    lxw_format* f = workbook_add_format(writer->workbook);
    format_set_bold(f);
    format_set_font_color(f, font_color);
    format_set_font_size(f, o.header_font_size);
    format_set_pattern(f, LXW_PATTERN_SOLID);
    format_set_bg_color(f, *header_bg);
    format_set_align(f, *header_h);
    format_set_align(f, *header_v);
    format_set_border(f, LXW_BORDER_THIN);
    format_set_border_color(f, LXW_COLOR_BLACK);
    return f;
  };
  auto data_format = [&](lxw_color_t fill) {
    lxw_format* f = workbook_add_format(writer->workbook);
    format_set_font_size(f, o.data_font_size);
    format_set_pattern(f, LXW_PATTERN_SOLID);
    format_set_bg_color(f, fill);
    format_set_align(f, *data_h);
    format_set_align(f, *data_v);
    format_set_border(f, LXW_BORDER_THIN);
    format_set_border_color(f, 0xCCCCCC);
    return f;
  };
  lxw_format* header = header_format(*header_font);
  lxw_format* red_header = o.red_font_fields.empty() ? nullptr : header_format(0xFF0000);
  writer->data_odd = data_format(*odd_bg);
  // The parsed values are compared, so "#ffffff" and "FFFFFF" share one format.
  writer->data_even = *even_bg == *odd_bg ? writer->data_odd : data_format(*even_bg);

  lxw_worksheet* sheet = writer->sheet;
  // Widths from SetColumns or the automatic headers win over options_.column_widths as a whole
  // list; the two are not merged.
  const std::vector<double>& widths =
      !column_widths_.empty() ? column_widths_ : options_.column_widths;
  for (size_t i = 0; i < headers_.size(); ++i) {
    // A column past the end of column_widths_ gets -1 and keeps the library's own width; past the
    // end of the options' list it gets default_column_width.
    double width = i < widths.size()         ? widths[i]
                   : !column_widths_.empty() ? -1
                                             : options_.default_column_width;
    if (width < 0) continue;
    lxw_col_t col = static_cast<lxw_col_t>(i);
    worksheet_set_column(sheet, col, col, width, nullptr);
  }

  worksheet_set_row(sheet, 0, o.header_row_height, nullptr);
  for (size_t i = 0; i < headers_.size(); ++i) {
    // Red is chosen by field name, not by header text; a header without a field name stays normal.
    bool red = red_header && i < field_names_.size() &&
               std::find(o.red_font_fields.begin(), o.red_font_fields.end(), field_names_[i]) !=
                   o.red_font_fields.end();
    std::string scratch;
    lxw_error rc =
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(i), CellText(headers_[i], scratch),
                               red ? red_header : header);
    if (rc != LXW_NO_ERROR) return common::MakeError(WriterError(rc));
  }
  // Published only after the header row succeeded, since a set writer_ means "ready for rows".
  writer_ = std::move(writer);
  return common::Ok();
}

common::Status ExcelExporter::AddRow(std::span<const CellValue> cells) {
  // The first row triggers the header, so callers need no separate start.
  RETURN_IF_ERROR(Begin());
  lxw_worksheet* sheet = writer_->sheet;
  // The header takes one of the 1048576 rows: the 1048575th data row still fits, the next is
  // refused.
  if (rows_written_ + 1 >= kMaxRows) return common::MakeError("数据行数超出Excel上限");
  lxw_row_t row = static_cast<lxw_row_t>(rows_written_ + 1);
  // Rows count from 0 here, so the first data row gets the odd fill and the second the even one;
  // without stripes the odd fill serves all.
  lxw_format* format =
      options_.enable_stripe && rows_written_ % 2 == 1 ? writer_->data_even : writer_->data_odd;
  worksheet_set_row(sheet, row, options_.data_row_height, nullptr);
  size_t columns = std::max(headers_.size(), field_names_.size());
  std::string scratch;
  for (size_t j = 0; j < columns; ++j) {
    lxw_col_t col = static_cast<lxw_col_t>(j);
    static const CellValue kEmpty;
    // Cells beyond the field names are ignored, and missing ones count as empty.
    const CellValue& cell = j < cells.size() && j < field_names_.size() ? cells[j] : kEmpty;
    lxw_error rc = LXW_NO_ERROR;
    if (const auto* i = std::get_if<int64_t>(&cell)) {
      // Workbook numbers are doubles, which hold integers exactly up to 2^53.
      rc = worksheet_write_number(sheet, row, col, static_cast<double>(*i), format);
    } else if (const auto* d = std::get_if<double>(&cell)) {
      // The workbook has no way to hold NaN or infinities as numbers.
      rc = std::isfinite(*d)
               ? worksheet_write_number(sheet, row, col, *d, format)
               : worksheet_write_string(sheet, row, col, NumberText(*d).c_str(), format);
    } else if (const auto* b = std::get_if<bool>(&cell)) {
      rc = worksheet_write_boolean(sheet, row, col, *b ? 1 : 0, format);
    } else if (const auto* s = std::get_if<std::string>(&cell); s && !s->empty()) {
      // Decimals converted by ToCell arrive as text and stay text cells, keeping their digits.
      rc = worksheet_write_string(sheet, row, col, CellText(*s, scratch), format);
    } else if (j < headers_.size()) {
      // Empty cells under a header are still written, so that they show the fill and border.
      rc = worksheet_write_blank(sheet, row, col, format);
    }
    if (rc != LXW_NO_ERROR) return common::MakeError(WriterError(rc));
  }
  // Advances only after the whole row was written; the count sets both the next row's position and
  // its stripe.
  ++rows_written_;
  return common::Ok();
}

// Needs either rows already added or a data source. With a source that yields no rows, the file
// holds just the header.
common::Status ExcelExporter::Finish() {
  if (!writer_ && !has_data_) return common::MakeError("数据不能为空");
  if (writer_ && writer_->closed) return common::MakeError("导出已完成");
  RETURN_IF_ERROR(Begin());
  if (data_) {
    // Taken out of data_ before it runs, so the callback, which gets this exporter to add its
    // rows, cannot be run a second time.
    auto write_rows = std::move(data_);
    data_ = nullptr;
    RETURN_IF_ERROR(write_rows(*this));
  }
  // Set before the call because workbook_close frees the workbook even when it fails; the
  // destructor must not free it again.
  writer_->closed = true;
  lxw_error rc = workbook_close(writer_->workbook);
  writer_->workbook = nullptr;
  if (rc != LXW_NO_ERROR) return common::MakeError("写入Excel缓冲区失败: " + WriterError(rc));
  return common::Ok();
}

common::Result<std::string> ExcelExporter::ExportToBytes() {
  RETURN_IF_ERROR(Finish());
  return ReadFinished();
}

// Expects a closed workbook, and removes the temporary file whether or not the reading succeeds.
common::Result<std::string> ExcelExporter::ReadFinished() {
  std::string bytes;
  int fd = open(writer_->file.path().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return common::MakeError("写入Excel缓冲区失败: " + std::string(strerror(errno)));
  char buffer[1 << 16];
  int err = 0;
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    // Kept at once, because close and Remove may overwrite errno.
    if (n < 0) err = errno;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  writer_->file.Remove();
  if (err != 0) return common::MakeError("写入Excel缓冲区失败: " + std::string(strerror(err)));
  return bytes;
}

common::Status ExcelExporter::ExportToFile(const std::string& path) {
  RETURN_IF_ERROR(Finish());
  // Within one file system this moves the finished workbook without copying and replaces an
  // existing target.
  if (rename(writer_->file.path().c_str(), path.c_str()) == 0) {
    writer_->file.Release();
    return common::Ok();
  }
  // Another file system: copy the bytes over.
  auto bytes = ReadFinished();
  if (!bytes.ok()) return std::move(bytes).TakeError();
  // Reached after a rename failure of whatever kind, so a missing target directory is reported
  // from here.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return common::MakeError("open " + path + ": " + strerror(errno));
  std::string_view rest = *bytes;
  int err = 0;
  while (!rest.empty()) {
    ssize_t n = write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      break;
    }
    // write may accept fewer bytes than offered; the remainder goes out in the next round.
    rest.remove_prefix(static_cast<size_t>(n));
  }
  // close can report a delayed write error; an earlier error takes precedence.
  if (close(fd) != 0 && err == 0) err = errno;
  if (err != 0) return common::MakeError("write " + path + ": " + strerror(err));
  return common::Ok();
}

namespace {

// An open file whose descriptor closes with the last reference to it.
struct OpenFile {
  int fd = -1;
  ~OpenFile() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

common::Status ExcelExporter::ExportAndDownload(http::Context& ctx) {
  RETURN_IF_ERROR(Finish());
  // Shared with the body callback below, so the descriptor stays open after this method returns,
  // until the last copy of the callback is gone.
  auto file = std::make_shared<OpenFile>();
  file->fd = open(writer_->file.path().c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (file->fd < 0 || fstat(file->fd, &st) != 0)
    return common::MakeError("写入HTTP响应失败: " + std::string(strerror(errno)));
  // The open descriptor keeps the content readable; the name goes now, so nothing is left
  // behind however the sending ends.
  writer_->file.Remove();

  ctx.DataFromProvider(200, std::string(kXlsxContentType), static_cast<size_t>(st.st_size),
                       [file](size_t offset, size_t length, http::BodySink& sink) {
                         char buffer[1 << 16];
                         // Reads at the given offset without a file position. One call sends at
                         // most 65536 bytes, so longer requests need further calls with a higher
                         // offset.
                         ssize_t n = pread(file->fd, buffer, std::min(length, sizeof(buffer)),
                                           static_cast<off_t>(offset));
                         // End of file and read errors both report failure to the sender.
                         if (n <= 0) return false;
                         return sink.Write(buffer, static_cast<size_t>(n));
                       });
  ctx.SetHeader("Content-Disposition",
                "attachment; filename=\"" + HeaderValueSafe(file_name_) + ".xlsx\"");
  // Browsers hide this header from cross-origin scripts unless it is listed here, and a page could
  // not read the file name.
  ctx.SetHeader("Access-Control-Expose-Headers", "Content-Disposition");
  return common::Ok();
}

}  // namespace excel
