/*
 * Opens an xlsx archive and turns its worksheets into rows of display text. Open follows the
 * relationships from the package root to the workbook part, then loads the sheet list, the date
 * kinds of the cell styles and the shared strings into State; sheet parts are not read until rows
 * are asked for. ForEachRow streams one sheet row by row, through ScanRow or else the full parser
 * and FromDom, and CellText converts each cell using what Open loaded. ReadRows builds on
 * ForEachRow to collect a whole sheet, indexed by row number and limited in size. XML elements are
 * matched by local name, so namespace prefixes do not matter.
 */
#include "common/excel/workbook_reader.h"

#include <charconv>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include "common/utils/string_utils.h"

#include "common/excel/cell_ref.h"
#include "common/excel/row_scanner.h"
#include "common/excel/xml_stream.h"

namespace excel {

namespace {

// zip_discard frees the archive without writing anything back, which suits a file that is only
// read; it also cannot fail and leave the handle open, as zip_close can.
struct ZipCloser {
  void operator()(zip_t* zip) const { zip_discard(zip); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

// The most cells (empty ones before a filled cell included) that ReadRows holds at once, and the
// most shared strings a workbook may bring.
constexpr size_t kMaxCellsRead = 10'000'000;

// A sheet that is not a worksheet, such as a chart sheet, still gets an entry with worksheet
// false, so that indexes follow the workbook's own order; ForEachRow refuses it.
struct Sheet {
  std::string name;
  std::string part;  // entry inside the archive
  bool worksheet = true;
};

// For a file that cannot be opened as an archive or has no workbook part; Broken is for trouble in
// a named part of it.
common::Error NotAWorkbook(std::string_view why) {
  return common::MakeError("不是有效的xlsx文件: " + std::string(why));
}

common::Error Broken(std::string_view part, std::string_view why) {
  return common::MakeError("xlsx文件内容损坏: " + std::string(part) + ": " + std::string(why));
}

// Relationship types are long URIs whose beginning differs between the transitional and strict
// forms of the format, so they are told apart by their last segment.
bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Decodes one UTF-8 character at text[i]; returns its code point and advances i, or -1.
int32_t NextCodePoint(std::string_view text, size_t& i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  // The lead byte gives the length. For the bytes E3 80 80, E3 shifted right by 4 is 14, so len is
  // 3; the mask 0x0F leaves 3, and two continuation bytes of zero bits make 0x3000, the
  // ideographic space.
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > text.size()) {
    // One byte is still consumed on bad input, so a caller that loops over the text keeps moving.
    ++i;
    return -1;
  }
  int32_t cp = len == 1 ? c : c & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    unsigned char cc = static_cast<unsigned char>(text[i + k]);
    if ((cc & 0xC0) != 0x80) {
      ++i;
      return -1;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += len;
  return cp;
}

// The -1 that NextCodePoint returns for bad bytes is in none of these ranges, so malformed text is
// never trimmed away as blank.
bool IsUnicodeSpace(int32_t cp) {
  return cp == ' ' || (cp >= '\t' && cp <= '\r') || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Spreadsheet strings carry characters that XML cannot hold as "_xHHHH_".
std::string DecodeEscapes(std::string_view text) {
  if (text.find("_x") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape is seven characters long. "_x000D_" gives the digits 0, 0, 0, 13 and so a carriage
    // return; i moves by 6 here and by 1 in the loop. "_x005F_x000D_" gives "_" and then plain
    // "x000D_", which is how a literal "_x000D_" is stored. Without four hex digits the underscore
    // is copied as it stands.
    if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
      int h[4] = {HexDigit(text[i + 2]), HexDigit(text[i + 3]), HexDigit(text[i + 4]),
                  HexDigit(text[i + 5])};
      if (h[0] >= 0 && h[1] >= 0 && h[2] >= 0 && h[3] >= 0) {
        utils::AppendUtf8(out, static_cast<uint32_t>(h[0] << 12 | h[1] << 8 | h[2] << 4 | h[3]));
        i += 6;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// All character data of an element: plain text and CDATA sections may alternate.
std::string AllText(pugi::xml_node node) {
  // Asking the node for its value directly would give only the first piece when the text is split.
  std::string text;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      text += child.value();
  return text;
}

// The raw text of a string item (<si> or <is>): its own <t>, or the <t> of each rich text run;
// phonetic runs (<rPh>) are not part of the text.
std::string StringItemText(pugi::xml_node item) {
  // The text is left undecoded. Callers run DecodeEscapes once on the joined string, just as they
  // do for inline text from the scanner.
  std::string text;
  for (pugi::xml_node child : item.children()) {
    std::string_view name = LocalName(child.name());
    if (name == "t") {
      text += AllText(child);
    } else if (name == "r") {
      for (pugi::xml_node run_part : child.children())
        if (LocalName(run_part.name()) == "t") text += AllText(run_part);
    }
  }
  return text;
}

pugi::xml_node Child(pugi::xml_node node, std::string_view local_name) {
  for (pugi::xml_node child : node.children())
    if (LocalName(child.name()) == local_name) return child;
  // An empty pugixml node has no children and no attributes, so lookups can be chained and looped
  // over without checking whether an optional element exists.
  return {};
}

// The relationship id of a <sheet>: the "id" attribute in the relationships namespace (r:id).
std::string_view RelationshipId(pugi::xml_node sheet) {
  // A prefix is required but its spelling is free, since a writer may bind another one than r. The
  // view points into the document, which must stay alive while it is used.
  for (pugi::xml_attribute a : sheet.attributes()) {
    std::string_view name = a.name();
    if (name.find(':') != std::string_view::npos && LocalName(name) == "id") return a.value();
  }
  return {};
}

bool ParseInt(std::string_view text, int64_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text has to be the number: empty text, "12x", " 12" and "+12" fail, "-12" passes.
  // After a failure out may still have been changed.
  return ec == std::errc() && end == text.data() + text.size();
}

// "xl/" + "worksheets/sheet1.xml", "/xl/x.xml", "../x.xml" -> archive entry names.
std::string ResolveTarget(std::string_view base_dir, std::string_view target) {
  // Targets are relative to the folder of the part that names them, unless they start at the
  // archive root. "../x.xml" from "xl/" becomes "xl/../x.xml"; the ".." removes "xl" and "x.xml"
  // is left. A ".." with nothing before it is ignored, so the result stays inside the archive's
  // own naming.
  std::string path = target.starts_with('/') ? std::string(target.substr(1))
                                             : std::string(base_dir) + std::string(target);
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : "/") + part;
  return out;
}

std::string DirOf(std::string_view path) {
  size_t slash = path.rfind('/');
  // The slash is kept so that names can be appended directly: "xl/workbook.xml" gives "xl/", and a
  // name without a folder gives an empty string.
  return slash == std::string_view::npos ? "" : std::string(path.substr(0, slash + 1));
}

// A row element read by the full parser, in the scanner's form (views into the document).
void FromDom(pugi::xml_node row, ScannedRow& out) {
  // This view and the cells' ref and type point into the document, so the row must be used up
  // before the document is parsed into again.
  out.ref = row.attribute("r").value();
  out.used = 0;
  for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
    if (LocalName(c.name()) != "c") continue;
    if (out.used == out.cells.size()) out.cells.emplace_back();
    ScannedCell& cell = out.cells[out.used++];
    // Clears whatever the scanner left behind, since it may have filled this cell partly before
    // refusing the row.
    cell = ScannedCell();
    cell.ref = c.attribute("r").value();
    cell.type = c.attribute("t").value();
    cell.style = c.attribute("s").as_llong(0);
    for (pugi::xml_node child = c.first_child(); child; child = child.next_sibling()) {
      std::string_view name = LocalName(child.name());
      if (name == "v") {
        cell.has_value = true;
        cell.value = AllText(child);
      } else if (name == "is") {
        cell.has_inline = true;
        cell.inline_text = StringItemText(child);
      }
    }
  }
}

struct Relationship {
  std::string type;
  std::string target;  // resolved entry name
};

}  // namespace

// Holds what Open loads once and the reading methods then share. The archive handle stays open
// here because sheets are read from it later.
struct Workbook::State {
  ZipHandle zip;
  std::vector<Sheet> sheets;
  std::vector<std::string> shared_strings;
  std::vector<DateKind> style_date_kinds;  // by cellXfs index
  bool date1904 = false;

  // The entry index of a part, matched exactly first and then regardless of letter case.
  std::optional<zip_uint64_t> Locate(const std::string& part) const {
    // An exact match comes first so that it wins when two entries differ only in case. The second
    // try is there because part names in this package format are case-insensitive.
    zip_int64_t index = zip_name_locate(zip.get(), part.c_str(), 0);
    if (index < 0) index = zip_name_locate(zip.get(), part.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return std::nullopt;
    return static_cast<zip_uint64_t>(index);
  }

  // An absent part is not an error: present tells the caller, and a failing status is left for a
  // part that exists but cannot be loaded.
  common::Status LoadIfPresent(const std::string& part, pugi::xml_document& doc,
                               bool& present) const {
    auto index = Locate(part);
    present = index.has_value();
    if (!present) return common::Ok();
    return LoadPart(zip.get(), *index, part, doc);
  }

  common::Result<std::map<std::string, Relationship>> Relationships(
      const std::string& rels_part, const std::string& base_dir) const {
    // Without a relationships part the map stays empty, and callers fall back on the usual part
    // names.
    std::map<std::string, Relationship> out;
    pugi::xml_document doc;
    bool present = false;
    RETURN_IF_ERROR(LoadIfPresent(rels_part, doc, present));
    for (pugi::xml_node rel : Child(doc, "Relationships").children()) {
      if (LocalName(rel.name()) != "Relationship") continue;
      // External targets point outside the archive, so resolving them to an entry name would make
      // no sense.
      if (std::string_view(rel.attribute("TargetMode").value()) == "External") continue;
      out[rel.attribute("Id").value()] = {rel.attribute("Type").value(),
                                          ResolveTarget(base_dir, rel.attribute("Target").value())};
    }
    return out;
  }

  // The suffixes passed in begin with a slash, so the whole last segment of the type has to match.
  // With several matches the lowest id in map order is taken.
  std::string TargetOfType(const std::map<std::string, Relationship>& rels,
                           std::string_view type_suffix, std::string fallback) const {
    for (const auto& [id, rel] : rels)
      if (EndsWith(rel.type, type_suffix)) return rel.target;
    return fallback;
  }

  common::Status LoadStyles(const std::string& part) {
    pugi::xml_document doc;
    bool present = false;
    RETURN_IF_ERROR(LoadIfPresent(part, doc, present));
    if (!present) return common::Ok();
    pugi::xml_node root = Child(doc, "styleSheet");
    // Custom formats are collected before the cell styles, which refer to them by id.
    std::map<int64_t, DateKind> custom;
    for (pugi::xml_node fmt : Child(root, "numFmts").children()) {
      if (LocalName(fmt.name()) != "numFmt") continue;
      custom[fmt.attribute("numFmtId").as_llong(-1)] =
          DateKindOfFormatCode(fmt.attribute("formatCode").value());
    }
    for (pugi::xml_node xf : Child(root, "cellXfs").children()) {
      if (LocalName(xf.name()) != "xf") continue;
      int64_t id = xf.attribute("numFmtId").as_llong(0);
      auto it = custom.find(id);
      // One entry per xf, plain ones included, keeps positions equal to the s attribute of cells.
      // If the third xf names format 164 and that is declared as "yyyy-mm-dd", cells with s="2"
      // are dates. A declared format takes precedence over a built-in one with the same id.
      style_date_kinds.push_back(
          it != custom.end() ? it->second : DateKindOfBuiltinFormat(static_cast<int>(id)));
    }
    return common::Ok();
  }

  common::Status LoadSharedStrings(const std::string& part) {
    auto index = Locate(part);
    if (!index) return common::Ok();
    // Items are handled one at a time instead of loading the whole table as a document, which can
    // be the largest part of a workbook.
    return ForEachElement(zip.get(), *index, part, "sst", "si",
                          [&](pugi::xml_node si) -> common::Status {
                            if (shared_strings.size() >= kMaxCellsRead)
                              return common::MakeError("Excel数据过多，无法读取");
                            // Empty strings are stored too: cells refer to strings by position, so
                            // leaving one out would shift those after it.
                            shared_strings.push_back(DecodeEscapes(StringItemText(si)));
                            return common::Ok();
                          });
  }

  // The text a cell shows.
  std::string CellText(const ScannedCell& c) const {
    if (c.type == "inlineStr" || (c.type.empty() && c.has_inline))
      return DecodeEscapes(c.inline_text);
    std::string_view value = c.value;
    if (c.type == "s") {
      int64_t index = -1;
      // An index that is not a number or lies outside the table gives an empty cell, not an error.
      if (!ParseInt(value, index) || index < 0 ||
          static_cast<size_t>(index) >= shared_strings.size())
        return "";
      return shared_strings[static_cast<size_t>(index)];
    }
    if (c.type == "b") return value == "1" || value == "true" ? "TRUE" : "FALSE";
    if (c.type == "d") return IsoDateCellText(value);
    // Formula results of type string and error codes such as "#N/A" are shown as stored, apart
    // from the escapes.
    if (c.type == "str" || c.type == "e") return DecodeEscapes(value);
    if (value.empty()) return "";
    // A style number outside the table is treated as a plain number format.
    DateKind kind = c.style >= 0 && static_cast<size_t>(c.style) < style_date_kinds.size()
                        ? style_date_kinds[static_cast<size_t>(c.style)]
                        : DateKind::kNone;
    // Such an integer already reads as NumberText would write it, so the conversion to double and
    // back is skipped.
    if (kind == DateKind::kNone && IsCanonicalInteger(value)) return std::string(value);
    double number = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (ec != std::errc() || end != value.data() + value.size()) return std::string(value);
    // In the 1900 system 45356 with a date style is 45356 - 25569 = 19787 days after 1970-01-01,
    // shown as "2024-03-05". Without a date style, "1E+5" becomes "100000" below.
    if (kind != DateKind::kNone) return SerialToText(number, kind, date1904);
    return NumberText(number);
  }

  // Digits as a spreadsheet would show them already: no sign but "-", no leading zero, and
  // short enough to be exact.
  static bool IsCanonicalInteger(std::string_view v) {
    size_t i = v.starts_with('-') ? 1 : 0;
    // A double holds integers of up to 15 digits exactly. "007" is turned down here and comes out
    // of NumberText as "7".
    if (i == v.size() || v.size() - i > 15 || (v[i] == '0' && v.size() - i > 1)) return false;
    for (; i < v.size(); ++i)
      if (v[i] < '0' || v[i] > '9') return false;
    // "-0" passes the digit checks but has to go through NumberText, which shows it as "0".
    return v != "-0";
  }
};

const std::string& CellAt(const Row& row, size_t column) {
  // Rows end at their last filled cell, so a column beyond that is normal. The shared empty string
  // gives the returned reference something lasting to refer to.
  static const std::string kEmpty;
  return column < row.size() ? row[column] : kEmpty;
}

// The result is a view into the argument, so the text has to outlive it.
std::string_view TrimCell(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t next = begin;
    if (!IsUnicodeSpace(NextCodePoint(text, next))) break;
    begin = next;
  }
  size_t end = text.size();
  while (end > begin) {
    // Step back to the first byte of the last character.
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    size_t next = start;
    int32_t cp = NextCodePoint(text, next);
    // The last character must decode to exactly the bytes up to end; if it does not, the tail is
    // malformed and trimming stops. For an ideographic space, "A" and a blank, begin moves to 3
    // and end from 5 to 4, leaving "A".
    if (next != end || !IsUnicodeSpace(cp)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

// A row without cells is blank as well.
bool IsBlankRow(const Row& row) {
  for (const auto& cell : row)
    if (!TrimCell(cell).empty()) return false;
  return true;
}

// The constructor, moves and destructor are defined after State because unique_ptr needs the
// complete type to destroy it. A moved-from Workbook has no state, so its reading methods must not
// be called.
Workbook::Workbook(std::unique_ptr<State> state) : state_(std::move(state)) {}
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

common::Result<Workbook> Workbook::Open(const std::string& path) {
  auto state = std::make_unique<State>();
  int code = 0;
  // No ZIP_CHECKCONS: some writers leave harmless inconsistencies; damaged data still fails
  // its checksum when read.
  state->zip.reset(zip_open(path.c_str(), ZIP_RDONLY, &code));
  if (!state->zip) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The message belongs to the error object, so it is copied before zip_error_fini releases it.
    std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    return NotAWorkbook(why);
  }

  auto root_rels = state->Relationships("_rels/.rels", "");
  if (!root_rels.ok()) return std::move(root_rels).TakeError();
  std::string workbook_part = state->TargetOfType(*root_rels, "/officeDocument", "xl/workbook.xml");
  pugi::xml_document workbook;
  bool present = false;
  RETURN_IF_ERROR(state->LoadIfPresent(workbook_part, workbook, present));
  pugi::xml_node root = Child(workbook, "workbook");
  // A part that is present but has another root element counts as missing too.
  if (!present || !root) return NotAWorkbook("缺少工作簿 " + workbook_part);

  pugi::xml_node props = Child(root, "workbookPr");
  // This decides how date serials are counted; a workbook without the setting uses the 1900
  // system.
  state->date1904 = props.attribute("date1904").as_bool(false);

  std::string base_dir = DirOf(workbook_part);
  std::string name = workbook_part.substr(base_dir.size());
  // A part's relationships sit in a _rels folder beside it: "xl/workbook.xml" has
  // "xl/_rels/workbook.xml.rels".
  auto rels = state->Relationships(base_dir + "_rels/" + name + ".rels", base_dir);
  if (!rels.ok()) return std::move(rels).TakeError();

  size_t position = 0;
  for (pugi::xml_node node : Child(root, "sheets").children()) {
    if (LocalName(node.name()) != "sheet") continue;
    // Counts from 1 and includes sheets that do have a relationship, so a second sheet without one
    // falls back to "sheet2.xml".
    ++position;
    Sheet sheet;
    sheet.name = node.attribute("name").value();
    auto rel = rels->find(std::string(RelationshipId(node)));
    if (rel != rels->end()) {
      sheet.part = rel->second.target;
      sheet.worksheet = EndsWith(rel->second.type, "/worksheet");
    } else {
      // Without relationships, fall back on the names every writer uses.
      sheet.part = base_dir + "worksheets/sheet" + std::to_string(position) + ".xml";
    }
    state->sheets.push_back(std::move(sheet));
  }

  RETURN_IF_ERROR(
      state->LoadStyles(state->TargetOfType(*rels, "/styles", base_dir + "styles.xml")));
  RETURN_IF_ERROR(state->LoadSharedStrings(
      state->TargetOfType(*rels, "/sharedStrings", base_dir + "sharedStrings.xml")));
  return Workbook(std::move(state));
}

std::vector<std::string> Workbook::SheetNames() const {
  std::vector<std::string> names;
  for (const auto& sheet : state_->sheets) names.push_back(sheet.name);
  return names;
}

// Calls on_row in document order with the 1-based row number and the row's text, also for rows in
// which no cell has text. The visitor may move the cells out, because they are cleared before the
// next row.
common::Status Workbook::ForEachRow(size_t index, const RowVisitor& on_row) const {
  if (index >= state_->sheets.size()) {
    if (state_->sheets.empty()) return common::MakeError("工作簿中没有工作表");
    return common::MakeError("工作表不存在: 第 " + std::to_string(index + 1) + " 个");
  }
  const Sheet& sheet = state_->sheets[index];
  if (!sheet.worksheet) return Broken(sheet.part, "不是工作表");
  auto entry = state_->Locate(sheet.part);
  if (!entry) return Broken(sheet.part, "缺少工作表");

  // These live outside the callback so that numbering carries on and buffers are reused from row
  // to row.
  int64_t row_number = 0;
  Row cells;
  ScannedRow scanned;
  pugi::xml_document doc;
  return ForEachElementText(
      state_->zip.get(), *entry, sheet.part, "worksheet", "row",
      [&](ElementText text) -> common::Status {
        // Rows of the usual shape are read by the fast scanner; anything else by the full
        // parser, which also reports malformed XML.
        if (!ScanRow(text.view(), scanned)) {
          auto row = ParseElement(doc, text, sheet.part);
          if (!row.ok()) return std::move(row).TakeError();
          FromDom(*row, scanned);
        }
        if (!scanned.ref.empty()) {
          int64_t n = 0;
          if (!ParseInt(scanned.ref, n) || n < 1 || n > kMaxRows)
            return Broken(sheet.part, "行号无效: " + std::string(scanned.ref));
          // An explicit number also resets the count: after a row numbered 5, a row without a
          // number is 6.
          row_number = n;
        } else {
          ++row_number;
        }
        if (row_number > kMaxRows) return Broken(sheet.part, "行数超出上限");
        cells.clear();
        int64_t column = 0;
        for (size_t i = 0; i < scanned.used; ++i) {
          const ScannedCell& c = scanned.cells[i];
          if (!c.ref.empty()) {
            auto parsed = ParseCellRef(c.ref);
            if (!parsed) return Broken(sheet.part, "单元格引用无效: " + std::string(c.ref));
            // Columns count from 1 and carry on like rows: after "C3" the next cell without a
            // reference is in column 4.
            column = parsed->column;
          } else {
            ++column;
          }
          if (column > kMaxColumns) return Broken(sheet.part, "列数超出上限");
          std::string cell_text = state_->CellText(c);
          // Skipping empty text before the resize keeps formatted but empty cells from widening
          // the row. A lone value in column 5 gives five entries, the first four empty.
          if (cell_text.empty()) continue;
          if (static_cast<size_t>(column) > cells.size()) cells.resize(static_cast<size_t>(column));
          cells[static_cast<size_t>(column - 1)] = std::move(cell_text);
        }
        return on_row(row_number, cells);
      });
}

// Row number n ends up at index n - 1, so rows the file leaves out appear as empty rows and
// trailing rows without text are dropped.
common::Result<Rows> Workbook::ReadRows(size_t index) const {
  Rows rows;
  size_t cells_held = 0;
  RETURN_IF_ERROR(ForEachRow(index, [&](int64_t number, Row& cells) -> common::Status {
    // A few compressed bytes can describe a sheet of billions of cells; stop well before
    // memory runs out.
    cells_held += cells.size();
    if (cells_held > kMaxCellsRead) return common::MakeError("Excel数据过多，无法读取");
    size_t at = static_cast<size_t>(number - 1);
    if (at >= rows.size()) {
      if (cells.empty()) return common::Ok();  // may be trailing; gaps are filled on demand
      // Going from row 1 to row 10 makes room for ten rows at once, and those in between stay
      // empty.
      rows.resize(at + 1);
      rows[at] = std::move(cells);
      // A moved-from vector has unspecified contents; this hands the caller back a row that is
      // certainly empty.
      cells = Row();
      return common::Ok();
    }
    // A row number met again (writers must not, some do): later cells fill in.
    Row& existing = rows[at];
    // The merged row takes the wider width, and the loop below overwrites only where the later row
    // has text, so earlier values survive its gaps.
    if (cells.size() > existing.size()) existing.resize(cells.size());
    for (size_t i = 0; i < cells.size(); ++i)
      if (!cells[i].empty()) existing[i] = std::move(cells[i]);
    return common::Ok();
  }));
  return rows;
}

// The name must match exactly, letter case included, and the first sheet with that name is taken.
common::Result<Rows> Workbook::ReadRows(std::string_view sheet_name) const {
  for (size_t i = 0; i < state_->sheets.size(); ++i)
    if (state_->sheets[i].name == sheet_name) return ReadRows(i);
  return common::MakeError("工作表不存在: " + std::string(sheet_name));
}

}  // namespace excel
