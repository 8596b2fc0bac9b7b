// The workbook reader against workbooks that other writers make: libxlsxwriter's ordinary mode
// (shared strings, number formats), hand-built parts (inline strings, no cell references,
// prefixed element names), and files that are no workbook at all.

#include "common/excel/workbook_reader.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "common/excel/number_format.h"
#include "common/upload/temp_file.h"

namespace {

namespace fs = std::filesystem;
using Parts = std::vector<std::pair<std::string, std::string>>;

// The returned TempFile owns the path, so a caller must keep it alive while reading or writing
// there.
upload::TempFile NewFile() {
  auto file = upload::TempFile::CreateInSystemTemp("reader-test-", ".xlsx");
  EXPECT_TRUE(file.ok());
  return std::move(file).value();
}

// A zip archive of the given entries.
upload::TempFile WriteZip(const Parts& parts) {
  upload::TempFile file = NewFile();
  int err = 0;
  // ZIP_TRUNCATE ignores what the temp file already holds, so the archive starts without entries.
  zip_t* zip = zip_open(file.path().c_str(), ZIP_TRUNCATE, &err);
  EXPECT_NE(zip, nullptr);
  for (const auto& [name, content] : parts) {
    // The last argument 0 leaves the buffer with the caller, and libzip reads it only in
    // zip_close. The loop therefore binds references into parts; a copy made per pass would be
    // gone by then.
    zip_source_t* src = zip_source_buffer(zip, content.data(), content.size(), 0);
    EXPECT_GE(zip_file_add(zip, name.c_str(), src, ZIP_FL_OVERWRITE), 0);
  }
  // Closing is what compresses and writes the entries, so the file is no archive before this call.
  EXPECT_EQ(zip_close(zip), 0);
  return file;
}

const char* kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>)";
// The reader's way to the data starts here: this part points to xl/workbook.xml, whose sheet entry
// carries an r:id that kWorkbookRels turns into the path of the sheet part.
const char* kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
const char* kWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="数据" sheetId="1" r:id="rId1"/></sheets></workbook>)";
// The target is relative to the folder of the workbook part, so worksheets/sheet1.xml means
// xl/worksheets/sheet1.xml. The id must match the r:id in kWorkbook.
const char* kWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)";

// A minimal workbook of one sheet whose XML is given.
Parts MinimalWorkbook(std::string sheet_xml) {
  // The order matters to the broken-file cases below, which replace entry 2 as the workbook part
  // and pop the last entry as the sheet.
  return {{"[Content_Types].xml", kContentTypes},
          {"_rels/.rels", kRootRels},
          {"xl/workbook.xml", kWorkbook},
          {"xl/_rels/workbook.xml.rels", kWorkbookRels},
          {"xl/worksheets/sheet1.xml", std::move(sheet_xml)}};
}

// The closing tags add exactly 24 characters, 12 for each, with nothing after them. The truncation
// cases below count back from the end and depend on this.
std::string Sheet(const std::string& sheet_data) {
  return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
         "<sheetData>" +
         sheet_data + "</sheetData></worksheet>";
}

// A failure is recorded and gives no rows, so the caller's comparison still runs instead of
// reading a missing value.
excel::Rows ReadFirstSheet(const std::string& path) {
  auto book = excel::Workbook::Open(path);
  EXPECT_TRUE(book.ok()) << (book.ok() ? "" : book.error());
  if (!book.ok()) return {};
  auto rows = book->ReadRows(0);
  EXPECT_TRUE(rows.ok()) << (rows.ok() ? "" : rows.error());
  return rows.ok() ? *rows : excel::Rows{};
}

// Writes a workbook through libxlsxwriter and reads it back. The number formats decide which
// numbers become dates: the same 45356 reads as a date under four of the formats or as plain
// digits without one.
TEST(WorkbookReader, ReadsLibxlsxwriterWorkbookWithSharedStringsAndFormats) {
  upload::TempFile file = NewFile();
  lxw_workbook* wb = workbook_new(file.path().c_str());
  lxw_worksheet* first = workbook_add_worksheet(wb, "导入");
  lxw_worksheet* second = workbook_add_worksheet(wb, "Other");
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, "yyyy-mm-dd");
  lxw_format* builtin_date = workbook_add_format(wb);
  // A built-in format is stored by index alone, so the reader must know from the number 14 that
  // this is a date.
  format_set_num_format_index(builtin_date, 14);
  lxw_format* stamp = workbook_add_format(wb);
  format_set_num_format(stamp, "yyyy/m/d h:mm:ss");
  lxw_format* clock = workbook_add_format(wb);
  format_set_num_format(clock, "[$-804]hh:mm");
  lxw_format* money = workbook_add_format(wb);
  // The "d" in [Red] must not be taken for a day, so this format covers colour tags in a format
  // that is no date. The cell reads back as 1234.5, without the grouping or the second decimal
  // that the format would show.
  format_set_num_format(money, "#,##0.00;[Red]-#,##0.00");
  lxw_format* chinese_date = workbook_add_format(wb);
  // The quoted characters are literal text, and only the y, m and d outside the quotes make this a
  // date.
  format_set_num_format(chinese_date, "yyyy\"年\"m\"月\"d\"日\"");
  lxw_format* bold = workbook_add_format(wb);
  format_set_bold(bold);

  worksheet_write_string(first, 0, 0, "用户账号", nullptr);
  worksheet_write_string(first, 0, 1, " 用户昵称 ", nullptr);
  worksheet_write_string(first, 0, 3, "日期", nullptr);
  // Row 2 left empty; row 3 holds values of every kind.
  worksheet_write_string(first, 2, 0, "test1", nullptr);
  worksheet_write_number(first, 2, 1, 100000, nullptr);
  worksheet_write_number(first, 2, 2, 1.5, nullptr);
  worksheet_write_number(first, 2, 3, 45356, date);  // 2024-03-05
  worksheet_write_number(first, 2, 4, 45356, builtin_date);
  worksheet_write_number(first, 2, 5, 45356.5884027778, stamp);  // 14:07:18
  // A serial below 1 is a part of a day: 0.75 * 24 hours is 18:00:00. The seconds appear although
  // the format shows only hours and minutes.
  worksheet_write_number(first, 2, 6, 0.75, clock);
  worksheet_write_number(first, 2, 7, 1234.5, money);
  worksheet_write_number(first, 2, 8, 45356, chinese_date);
  worksheet_write_boolean(first, 2, 9, 1, nullptr);
  worksheet_write_number(first, 2, 10, 1234.5678, nullptr);
  worksheet_write_number(first, 2, 11, -3, nullptr);
  char rich_plain[] = "富", rich_bold[] = "文本";
  lxw_rich_string_tuple part1 = {.format = nullptr, .string = rich_plain};
  lxw_rich_string_tuple part2 = {.format = bold, .string = rich_bold};
  // libxlsxwriter takes no count, so the null pointer marks the end of the fragments.
  lxw_rich_string_tuple* rich[] = {&part1, &part2, nullptr};
  worksheet_write_rich_string(first, 3, 2, rich, nullptr);
  worksheet_write_string(first, 3, 0, "test1", nullptr);  // a repeated shared string
  // A styled blank and an empty row after the data are no rows.
  worksheet_write_blank(first, 6, 0, bold);
  worksheet_write_string(second, 0, 0, "第二页", nullptr);
  // Closing writes the file and frees the workbook, so it must come before Open, and wb must not
  // be used afterwards.
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

  auto book = excel::Workbook::Open(file.path());
  ASSERT_TRUE(book.ok()) << book.error();
  EXPECT_EQ(book->SheetNames(), (std::vector<std::string>{"导入", "Other"}));
  auto rows = book->ReadRows(0);
  ASSERT_TRUE(rows.ok()) << rows.error();
  // The last row with a value has index 3. The styled blank at index 6 adds nothing, so four rows
  // remain.
  ASSERT_EQ(rows->size(), 4u);
  // Column C was never written and reads as empty text, which keeps the date heading in its place.
  // The spaces round the second heading survive, as the reader does not trim.
  EXPECT_EQ((*rows)[0], (excel::Row{"用户账号", " 用户昵称 ", "", "日期"}));
  EXPECT_TRUE((*rows)[1].empty());
  EXPECT_EQ((*rows)[2],
            (excel::Row{"test1", "100000", "1.5", "2024-03-05", "2024-03-05", "2024-03-05 14:07:18",
                        "18:00:00", "1234.5", "2024-03-05", "TRUE", "1234.5678", "-3"}));
  // The two fragments of the rich string are joined and their formatting is dropped.
  EXPECT_EQ((*rows)[3], (excel::Row{"test1", "", "富文本"}));

  auto other = book->ReadRows("Other");
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(*other, (excel::Rows{{"第二页"}}));
  EXPECT_FALSE(book->ReadRows("Missing").ok());
  // Sheet indexes start at 0, so index 2 is one past the two sheets.
  EXPECT_FALSE(book->ReadRows(2).ok());
}

// A cell without a reference takes the next column and a row without a number takes the next row.
// The bare row element therefore keeps its place as an empty row between two filled ones.
TEST(WorkbookReader, ReadsInlineStringsWithoutCellOrRowReferences) {
  upload::TempFile file = WriteZip(MinimalWorkbook(Sheet(
      "<row><c t=\"inlineStr\"><is><t>单位编号</t></is></c><c t=\"inlineStr\"><is><t>单位名称</t>"
      "</is></c></row>"
      "<row><c t=\"inlineStr\"><is><t xml:space=\"preserve\">  0001 </t></is></c><c><v>7</v></c>"
      "<c t=\"inlineStr\"><is><r><t>示例</t></r><r><rPr><b/></rPr><t>公司</t></r></is></c></row>"
      "<row/>"
      "<row><c t=\"inlineStr\"><is><t>a&amp;b &lt;c&gt;</t></is></c>"
      "<c><v>0.30000000000000004</v></c><c><v>4.4000000000000004</v></c><c><v>1E-3</v></c>"
      "<c><v>abc</v></c></row>")));
  // 4.4000000000000004 parses to the same double as 4.4 and shortens to it, while
  // 0.30000000000000004 is a different double from 0.3 and needs all its digits.
  excel::Rows rows = ReadFirstSheet(file.path());
  // Numbers read as their shortest round-trip text; a value that is no number stays as written.
  EXPECT_EQ(rows, (excel::Rows{{"单位编号", "单位名称"},
                               {"  0001 ", "7", "示例公司"},
                               {},
                               {"a&b <c>", "0.30000000000000004", "4.4", "0.001", "abc"}}));
}

// References leave gaps that the reader must fill: rows 1, 3 and 4 are absent, and C2 leaves two
// empty cells before it. The cell after C2 has no reference and continues at D.
TEST(WorkbookReader, PlacesCellsByTheirReferencesInSparseRows) {
  upload::TempFile file = WriteZip(MinimalWorkbook(Sheet(
      R"(<row r="2"><c r="C2" t="inlineStr"><is><t>c</t></is></c><c t="inlineStr"><is><t>d</t></is></c></row>)"
      R"(<row r="5" spans="1:3"><c r="A5"><v>1</v></c><c r="AA5" t="str"><v>公式</v></c></row>)"
      R"(<row r="6"><c r="B6" t="b"><v>0</v></c><c r="C6" t="e"><v>#N/A</v></c></row>)"
      R"(<row r="9"><c r="A9" s="0"/></row>)")));
  excel::Rows rows = ReadFirstSheet(file.path());
  // Row 9 holds only a styled cell without a value, so the result ends at row 6.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_TRUE(rows[0].empty());
  EXPECT_EQ(rows[1], (excel::Row{"", "", "c", "d"}));
  EXPECT_TRUE(rows[2].empty() && rows[3].empty());
  // AA is column 26 + 1 = 27, so its index is 26 and the row needs 27 cells.
  ASSERT_EQ(rows[4].size(), 27u);
  EXPECT_EQ(rows[4][0], "1");
  EXPECT_EQ(rows[4][26], "公式");
  EXPECT_EQ(rows[5], (excel::Row{"", "FALSE", "#N/A"}));
  // CellAt gives empty text past the end of a row, so short rows need no length check at the
  // caller.
  EXPECT_EQ(excel::CellAt(rows[5], 40), "");
}

TEST(WorkbookReader, RowsOfUnusualShapeReadAsTheUsualOnes) {
  // The same two rows, once as writers write them and once with comments, CDATA, character
  // references, single quotes and an unknown element, which only the full parser reads.
  const char* usual =
      R"(<row r="1"><c r="A1" t="inlineStr"><is><t>&lt;b&gt;甲</t></is></c><c r="B1"><v>2</v></c></row>)"
      R"(<row r="2"><c r="A2" t="str"><f>A1</f><v>x&amp;y</v></c></row>)";
  // Both spellings stand for the same values: &#x7532; is 甲, &#38; is an ampersand, and the CDATA
  // section holds the bare <b>.
  const char* unusual =
      R"(<row r='1'><!-- note --><c r='A1' t='inlineStr'><is><t><![CDATA[<b>]]>&#x7532;</t></is></c>)"
      R"(<c r="B1"><v>2</v><extLst><ext uri="x"/></extLst></c></row>)"
      R"(<row r="2"><c r="A2" t="str"><f>A1</f><v>x&#38;y</v></c><?pi data?></row>)";
  excel::Rows expected = {{"<b>甲", "2"}, {"x&y"}};
  for (const char* rows : {usual, unusual}) {
    SCOPED_TRACE(rows);
    upload::TempFile file = WriteZip(MinimalWorkbook(Sheet(rows)));
    EXPECT_EQ(ReadFirstSheet(file.path()), expected);
  }
}

// The element prefix and the part paths differ from the usual ones, so the reader must go by local
// names and relationships. R7 has a target from the archive root and R8 one relative to xl/, and
// both must resolve.
TEST(WorkbookReader, ReadsPrefixedPartsSharedRichTextAndEscapes) {
  // _x000D_ is the escape for a carriage return. The rPh element holds a reading aid, which is
  // left out of the joined text. Cell D1 has style 1, the second xf, whose format 164 is
  // dd/mm/yyyy; that makes it a date, still written year first.
  Parts parts = {
      {"[Content_Types].xml", kContentTypes},
      {"_rels/.rels", kRootRels},
      {"xl/workbook.xml",
       R"(<x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><x:workbookPr date1904="1"/><x:sheets><x:sheet name="S" sheetId="3" r:id="R7"/></x:sheets></x:workbook>)"},
      {"xl/_rels/workbook.xml.rels",
       R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="R7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/sheets/data.xml"/><Relationship Id="R8" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="strings.xml"/><Relationship Id="R9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)"},
      {"xl/strings.xml",
       R"(<x:sst xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3"><x:si><x:t>行_x000D_分</x:t></x:si><x:si><x:r><x:t>甲</x:t></x:r><x:r><x:t>乙</x:t></x:r><x:rPh sb="0" eb="1"><x:t>コウ</x:t></x:rPh></x:si><x:si><x:t/></x:si></x:sst>)"},
      {"xl/styles.xml",
       R"(<x:styleSheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:numFmts count="1"><x:numFmt numFmtId="164" formatCode="dd/mm/yyyy"/></x:numFmts><x:cellXfs count="2"><x:xf numFmtId="0"/><x:xf numFmtId="164"/></x:cellXfs></x:styleSheet>)"},
      {"xl/sheets/data.xml",
       R"(<?xml version="1.0"?><!-- made by hand --><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData><x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c><x:c r="B1" t="s"><x:v>1</x:v></x:c><x:c r="C1" t="s"><x:v>2</x:v></x:c><x:c r="D1" s="1"><x:v>0</x:v></x:c><x:c r="E1" t="s"><x:v>99</x:v></x:c></x:row></x:sheetData></x:worksheet>)"},
  };
  upload::TempFile file = WriteZip(parts);
  auto book = excel::Workbook::Open(file.path());
  ASSERT_TRUE(book.ok()) << book.error();
  EXPECT_EQ(book->SheetNames(), std::vector<std::string>{"S"});
  auto rows = book->ReadRows(0);
  ASSERT_TRUE(rows.ok()) << rows.error();
  // The 1904 date system counts from 1904-01-01; an index past the strings reads as empty.
  EXPECT_EQ(*rows, (excel::Rows{{"行\r分", "甲乙", "", "1904-01-01"}}));
}

// Each case must fail at a known stage with a message that isn't empty. The workbook part and the
// shared strings are parsed by Open, while faults in a sheet appear only when its rows are read.
TEST(WorkbookReader, BrokenFilesGiveErrorsNotCrashes) {
  upload::TempFile good = NewFile();
  {
    lxw_workbook* wb = workbook_new(good.path().c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    for (int r = 0; r < 200; ++r)
      worksheet_write_string(ws, r, 0, "some text to compress", nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  }
  std::string good_bytes;
  {
    // The bytes of a valid workbook serve the truncated case. A zip keeps its directory at the
    // end, so the first half alone has none.
    std::ifstream in(good.path(), std::ios::binary);
    good_bytes.assign(std::istreambuf_iterator<char>(in), {});
  }

  struct Case {
    const char* name;
    // A function and not a file, so each temp file is made in its own pass of the loop and goes
    // away with it.
    std::function<upload::TempFile()> make;
    bool open_fails;  // else reading the first sheet fails
  };
  auto raw = [](std::string bytes) {
    // The inner lambda holds its own copy of the bytes, because it runs after the raw call has
    // returned.
    return [bytes] {
      upload::TempFile f = NewFile();
      EXPECT_TRUE(f.Write(bytes).ok());
      return f;
    };
  };
  std::string truncated_row =
      Sheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is></c>");
  // Of the 30 characters, 24 are the closing tags added by Sheet and 6 come from the end of the
  // cell, so the text stops inside the tag that closes the inline string.
  truncated_row.resize(truncated_row.size() - 30);
  Case cases[] = {
      {"empty file", raw(""), true},
      {"text file", raw("用户账号,用户昵称\ntest1,测试\n"), true},
      {"legacy xls signature", raw(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "junk"),
       true},
      {"truncated zip", raw(good_bytes.substr(0, good_bytes.size() / 2)), true},
      {"zip without a workbook",
       [] {
         return WriteZip({{"hello.txt", "hi"}});
       },
       true},
      {"workbook part that is not XML",
       [] {
         Parts p = MinimalWorkbook(Sheet(""));
         p[2].second = "not xml <<<";
         return WriteZip(p);
       },
       true},
      {"workbook without sheets",
       [] {
         Parts p = MinimalWorkbook(Sheet(""));
         // The workbook part is well formed, so Open succeeds, and the read fails because there is
         // no sheet 0.
         p[2].second = "<workbook><sheets/></workbook>";
         return WriteZip(p);
       },
       false},
      {"sheet part missing",
       [] {
         Parts p = MinimalWorkbook(Sheet(""));
         // The relationships still name the sheet, so the gap shows only when the sheet is read.
         p.pop_back();
         return WriteZip(p);
       },
       false},
      {"sheet that is not a worksheet",
       [] { return WriteZip(MinimalWorkbook("<html><row/></html>")); }, false},
      {"sheet cut inside a row",
       [truncated_row] { return WriteZip(MinimalWorkbook(truncated_row)); }, false},
      {"sheet cut after a row",
       [] {
         std::string s = Sheet("<row r=\"1\"/>");
         // The last 12 characters are the worksheet's closing tag. The rows and sheetData are
         // complete, and the missing end must still be an error, not a short result.
         return WriteZip(MinimalWorkbook(s.substr(0, s.size() - 12)));
       },
       false},
      {"row with a broken element",
       [] { return WriteZip(MinimalWorkbook(Sheet("<row r=\"1\"><c r=\"A1\"><v>1</c></row>"))); },
       false},
      {"row number out of range", [] { return WriteZip(MinimalWorkbook(Sheet("<row r=\"0\"/>"))); },
       false},
      {"cell reference out of range",
       [] { return WriteZip(MinimalWorkbook(Sheet("<row r=\"1\"><c r=\"ZZZZ1\"/></row>"))); },
       false},
      {"a few bytes that describe billions of cells",
       [] {
         std::string rows;
         // XFD is column 16384, so filling the gaps of 700 such rows would take 700 * 16384 =
         // 11468800 cells from a small file. The read must end in an error instead.
         for (int r = 1; r <= 700; ++r)
           rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"XFD" + std::to_string(r) +
                   "\"><v>1</v></c></row>";
         return WriteZip(MinimalWorkbook(Sheet(rows)));
       },
       false},
      {"shared strings that are not XML",
       [] {
         Parts p = MinimalWorkbook(Sheet(""));
         // kWorkbookRels names no shared strings, so this case also needs the reader to look for
         // them under their usual path.
         p.push_back({"xl/sharedStrings.xml", "<sst><si><t>x</si>"});
         return WriteZip(p);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    upload::TempFile file = c.make();
    auto book = excel::Workbook::Open(file.path());
    if (c.open_fails) {
      // ASSERT ends the whole test, so the cases after a failing one are not run.
      ASSERT_FALSE(book.ok());
      EXPECT_FALSE(book.error().empty());
      continue;
    }
    ASSERT_TRUE(book.ok()) << book.error();
    auto rows = book->ReadRows(0);
    ASSERT_FALSE(rows.ok());
    EXPECT_FALSE(rows.error().empty());
  }
}

// A row without a number follows the one before it, so 3 is followed by 4. The visitor also gets
// the empty row 10, which ReadRows would leave off the end.
TEST(WorkbookReader, ForEachRowReportsSheetRowNumbers) {
  upload::TempFile file = WriteZip(MinimalWorkbook(
      Sheet(R"(<row r="3"><c r="B3"><v>2</v></c></row><row><c><v>4</v></c></row><row r="10"/>)")));
  auto book = excel::Workbook::Open(file.path());
  ASSERT_TRUE(book.ok());
  std::vector<std::pair<int64_t, excel::Row>> seen;
  ASSERT_TRUE(book->ForEachRow(0,
                               [&](int64_t n, excel::Row& cells) {
                                 // The visitor gets a reference to the cells, so the test stores a
                                 // copy to compare after the reading is over.
                                 seen.emplace_back(n, cells);
                                 return common::Ok();
                               })
                  .ok());
  EXPECT_EQ(seen,
            (std::vector<std::pair<int64_t, excel::Row>>{{3, {"", "2"}}, {4, {"4"}}, {10, {}}}));
  // A visitor's error stops the reading.
  int calls = 0;
  auto stopped = book->ForEachRow(0, [&](int64_t, excel::Row&) -> common::Status {
    ++calls;
    return common::MakeError("stop");
  });
  EXPECT_EQ(stopped.error(), "stop");
  // The sheet has three rows, so one call shows that the rest were not visited, and the visitor's
  // own message comes back unchanged.
  EXPECT_EQ(calls, 1);
}

// \xE3\x80\x80 is the ideographic space and \xC2\xA0 the no-break space in UTF-8. Only the ends
// are trimmed, so "a b" stays, and a byte that is not valid UTF-8 is kept.
TEST(WorkbookReader, TrimCellRemovesUnicodeSpaces) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"  用户账号  ", "用户账号"},
               {"\xE3\x80\x80合同编号\xE3\x80\x80", "合同编号"},
               {"\xC2\xA0x\t\r\n", "x"},
               {"a b", "a b"},
               {"", ""},
               {"\xE3\x80\x80", ""},
               {"\xFF", "\xFF"}};
  for (const auto& c : cases) EXPECT_EQ(excel::TrimCell(c.in), c.out) << c.in;
  // A row is blank when each of its cells trims to nothing, which a row without cells also meets.
  EXPECT_TRUE(excel::IsBlankRow({}));
  EXPECT_TRUE(excel::IsBlankRow({"", " ", "\xE3\x80\x80"}));
  EXPECT_FALSE(excel::IsBlankRow({"", "x"}));
}

// The letter m is a month in "mmm-yy" but minutes in "mm:ss", so its neighbours decide. Quoted
// text, colour tags and the exponent's E don't count as date letters, while a locale tag or a text
// section after the semicolon doesn't hide a date.
TEST(NumberFormat, DateKindsOfFormats) {
  struct {
    const char* code;
    excel::DateKind kind;
  } codes[] = {
      {"General", excel::DateKind::kNone},
      {"0.00", excel::DateKind::kNone},
      {"#,##0.00_);[Red](#,##0.00)", excel::DateKind::kNone},
      {"0.00E+00", excel::DateKind::kNone},
      {"\"Day\" 0", excel::DateKind::kNone},
      {"@", excel::DateKind::kNone},
      {"yyyy-mm-dd", excel::DateKind::kDate},
      {"mmm-yy", excel::DateKind::kDate},
      {"[$-804]yyyy\"年\"m\"月\"d\"日\"", excel::DateKind::kDate},
      {"yyyy-mm-dd hh:mm:ss", excel::DateKind::kDateTime},
      {"h:mm AM/PM", excel::DateKind::kTime},
      {"[h]:mm:ss", excel::DateKind::kTime},
      {"mm:ss", excel::DateKind::kTime},
      {"[Red]yyyy/m/d;@", excel::DateKind::kDate},
  };
  for (const auto& c : codes) EXPECT_EQ(excel::DateKindOfFormatCode(c.code), c.kind) << c.code;
  EXPECT_EQ(excel::DateKindOfBuiltinFormat(14), excel::DateKind::kDate);
  EXPECT_EQ(excel::DateKindOfBuiltinFormat(22), excel::DateKind::kDateTime);
  EXPECT_EQ(excel::DateKindOfBuiltinFormat(20), excel::DateKind::kTime);
  EXPECT_EQ(excel::DateKindOfBuiltinFormat(31), excel::DateKind::kDate);
  EXPECT_EQ(excel::DateKindOfBuiltinFormat(2), excel::DateKind::kNone);
  EXPECT_EQ(excel::DateKindOfBuiltinFormat(49), excel::DateKind::kNone);
}

// Plain digits reach up to 1e20 and the exponent form starts at 1e21, with at least two exponent
// digits, as in 1.23e-07.
TEST(NumberFormat, NumbersAndSerials) {
  struct {
    double value;
    const char* text;
  } numbers[] = {{100000, "100000"}, {-3, "-3"},           {1.5, "1.5"},
                 {0.1, "0.1"},       {1e21, "1e+21"},      {1e20, "100000000000000000000"},
                 {0, "0"},           {1.23e-7, "1.23e-07"}};
  for (const auto& n : numbers) EXPECT_EQ(excel::NumberText(n.value), n.text) << n.value;

  // The 1900 system counts a 29 February 1900 that never was, so serial 60 is that day and 61 is 1
  // March. A date drops its fraction without rounding, so 45356.999999 stays on 5 March. A
  // negative serial has no date and reads as a plain number.
  struct {
    double serial;
    excel::DateKind kind;
    bool date1904;
    const char* text;
  } serials[] = {
      {1, excel::DateKind::kDate, false, "1900-01-01"},
      {59, excel::DateKind::kDate, false, "1900-02-28"},
      {60, excel::DateKind::kDate, false, "1900-02-29"},
      {61, excel::DateKind::kDate, false, "1900-03-01"},
      {45356, excel::DateKind::kDate, false, "2024-03-05"},
      {45356.999999, excel::DateKind::kDate, false, "2024-03-05"},
      {45356.25, excel::DateKind::kDateTime, false, "2024-03-05 06:00:00"},
      {0.5, excel::DateKind::kTime, false, "12:00:00"},
      {0, excel::DateKind::kDate, true, "1904-01-01"},
      {-1, excel::DateKind::kDate, false, "-1"},
      {45356, excel::DateKind::kNone, false, "45356"},
  };
  for (const auto& s : serials)
    EXPECT_EQ(excel::SerialToText(s.serial, s.kind, s.date1904), s.text) << s.serial;
  // A time of midnight is left out and gives a bare date. The zone letter and the fraction of a
  // second are dropped, so 09.5 seconds reads as 09.
  EXPECT_EQ(excel::IsoDateCellText("2024-03-05T00:00:00Z"), "2024-03-05");
  EXPECT_EQ(excel::IsoDateCellText("2024-03-05T14:07:09.5"), "2024-03-05 14:07:09");
}

}  // namespace
