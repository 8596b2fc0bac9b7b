// Workbooks written by the exporter, read back with the workbook reader and, for styles, widths
// and heights, from the sheet's own XML.

#include "common/excel/excel_exporter.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <pugixml.hpp>
#include <thread>

#include "common/excel/cell_ref.h"
#include "common/excel/workbook_reader.h"
#include "common/upload/temp_file.h"
#include "framework/http/context.h"
#include "support/engine_test_support.h"

namespace {

namespace fs = std::filesystem;

// The record for exports whose columns come from its tags, with one member for each plain kind of
// cell: integer, text, floating point and boolean.
struct RoleRow {
  int64_t role_id = 0;
  std::string role_name;
  int64_t role_sort = 0;
  double ratio = 0;
  bool active = false;
  std::string remark;
  std::string secret;  // no header: never a column
  // A tag ties a member to its column title and width. Members are matched by the name given here,
  // so renaming one means changing its tag as well.
  static constexpr record::FieldTag kFieldTags[] = {
      {.member = "role_id", .header = "角色编号", .width = 10},
      {.member = "role_name", .header = "角色名称", .width = 15},
      {.member = "role_sort", .header = "显示顺序"},  // no width: the default
      {.member = "ratio", .header = "比例", .width = 12},
      {.member = "active", .header = "启用", .width = 8},
      {.member = "remark", .header = "备注信息", .width = 32},
  };
};
BOOST_DESCRIBE_STRUCT(RoleRow, (), (role_id, role_name, role_sort, ratio, active, remark, secret))

struct AuditBase {
  // The base's tag has no width, so the 9 expected for this column in the derived record must come
  // from the derived record's own tag.
  int64_t base_id = 0;
  static constexpr record::FieldTag kFieldTags[] = {{.member = "base_id", .header = "编号"}};
};
BOOST_DESCRIBE_STRUCT(AuditBase, (), (base_id))

struct AuditRow : AuditBase {
  std::string title;
  // Names the inherited member again to give it a width; this tag wins over the one in the base.
  static constexpr record::FieldTag kFieldTags[] = {
      {.member = "base_id", .header = "编号", .width = 9},
      {.member = "title", .header = "标题", .width = 30}};
};
BOOST_DESCRIBE_STRUCT(AuditRow, (AuditBase), (title))

struct ContractRow {
  // Carries no tags, so its exports name their columns through SetHeadersAndFields. The member
  // types cover what row formatting treats specially: dates, amounts, booleans and fractions.
  std::string htbh;
  datetime::Date lrrq;
  decimal::Decimal htje;
  bool htsfgd = false;
  double rate = 0;
  datetime::Datetime create_time;
};
BOOST_DESCRIBE_STRUCT(ContractRow, (), (htbh, lrrq, htje, htsfgd, rate, create_time))

struct Untagged {
  // With no tags there are no columns to derive, which is how the failure tests provoke the
  // missing header error.
  int64_t id = 0;
  std::string name;
};
BOOST_DESCRIBE_STRUCT(Untagged, (), (id, name))

// The parts of a written workbook that the reader does not report: column widths, row
// heights and each cell's resolved style.
struct CellStyle {
  // Colours are eight hex digits with the opacity first, so opaque white is FFFFFFFF.
  std::string fill;  // "FFE7E7ED"
  bool bold = false;
  std::string font_color;
  double font_size = 0;
  std::string align_h;
  std::string align_v;
  std::string border_color;
  std::string border_style;
};

// Stores the bytes in a temporary file, because both the workbook reader and the zip library open
// a path. The cell texts come from the reader, while widths, heights and styles come from two XML
// parts parsed into documents that live as long as this object.
class WrittenWorkbook {
 public:
  explicit WrittenWorkbook(const std::string& bytes) {
    auto file = upload::StoreTempFile(upload::SystemTempDir(), bytes);
    EXPECT_TRUE(file.ok());
    file_ = std::move(file).value();
    auto book = excel::Workbook::Open(file_.path());
    EXPECT_TRUE(book.ok()) << (book.ok() ? "" : book.error());
    // A workbook that does not open is recorded as a failure and leaves the rows empty, so tests
    // check the row count before they index into it.
    if (book.ok()) {
      auto rows = book->ReadRows(0);
      EXPECT_TRUE(rows.ok());
      if (rows.ok()) rows_ = *rows;
      sheet_names_ = book->SheetNames();
    }
    // The exporter writes one sheet, and this is the entry that holds it.
    LoadXml("xl/worksheets/sheet1.xml", sheet_);
    LoadXml("xl/styles.xml", styles_);
  }

  // The reference points into this object and must not outlive it.
  const excel::Rows& rows() const { return rows_; }
  const std::vector<std::string>& sheet_names() const { return sheet_names_; }

  // Width of column (from 1) as written, or -1 when it has none.
  double Width(int column) const {
    // One col element can cover a run of columns from min to max, both included, so the column is
    // tested against the range.
    for (pugi::xml_node col : sheet_.child("worksheet").child("cols").children("col"))
      if (col.attribute("min").as_int() <= column && column <= col.attribute("max").as_int())
        return col.attribute("width").as_double();
    return -1;
  }

  // Rows count from 1. A row without a height of its own gives 0, and a row that is not in the
  // sheet gives -1.
  double Height(int row) const {
    for (pugi::xml_node r : sheet_.child("worksheet").child("sheetData").children("row"))
      if (r.attribute("r").as_int() == row) return r.attribute("ht").as_double();
    return -1;
  }

  // Whether the sheet holds a cell element at ref (styled blanks included).
  bool HasCell(const std::string& ref) const { return !Cell(ref).empty(); }

  // Follows the indirection of the format: the cell's s attribute picks an entry of cellXfs, and
  // that entry holds indexes into the lists of fonts, fills and borders. A node that is missing on
  // the way reads as empty text or 0, so check HasCell first when a cell may be absent.
  CellStyle Style(const std::string& ref) const {
    CellStyle out;
    pugi::xml_node c = Cell(ref);
    // A cell without the attribute uses style 0, the default.
    int xf_index = c.attribute("s").as_int(0);
    pugi::xml_node root = styles_.child("styleSheet");
    pugi::xml_node xf = Nth(root.child("cellXfs"), "xf", xf_index);
    pugi::xml_node font = Nth(root.child("fonts"), "font", xf.attribute("fontId").as_int());
    pugi::xml_node fill = Nth(root.child("fills"), "fill", xf.attribute("fillId").as_int());
    pugi::xml_node border = Nth(root.child("borders"), "border", xf.attribute("borderId").as_int());
    // For a solid fill the foreground colour is the one seen behind the text.
    out.fill = fill.child("patternFill").child("fgColor").attribute("rgb").value();
    // Bold is marked by the mere presence of the element, and a node converts to true when it
    // exists.
    out.bold = font.child("b");
    out.font_color = font.child("color").attribute("rgb").value();
    out.font_size = font.child("sz").attribute("val").as_double();
    out.align_h = xf.child("alignment").attribute("horizontal").value();
    out.align_v = xf.child("alignment").attribute("vertical").value();
    // The left edge stands for the whole border; the other three are not looked at.
    out.border_style = border.child("left").attribute("style").value();
    out.border_color = border.child("left").child("color").attribute("rgb").value();
    return out;
  }

 private:
  // Indexes count from 0 and only children of the given name count. Past the end an empty node
  // comes back, which is still valid to query.
  static pugi::xml_node Nth(pugi::xml_node parent, const char* name, int n) {
    for (pugi::xml_node child : parent.children(name))
      if (n-- == 0) return child;
    return {};
  }

  // Scans the sheet for the reference as text, such as "B2", and gives an empty node when no cell
  // has it.
  pugi::xml_node Cell(const std::string& ref) const {
    for (pugi::xml_node r : sheet_.child("worksheet").child("sheetData").children("row"))
      for (pugi::xml_node c : r.children("c"))
        if (ref == c.attribute("r").value()) return c;
    return {};
  }

  // Returns void because the ASSERT macros leave the function with a plain return. After such a
  // failure the constructor still goes on, with doc left empty.
  void LoadXml(const char* entry, pugi::xml_document& doc) {
    int err = 0;
    zip_t* zip = zip_open(file_.path().c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(zip, nullptr);
    zip_stat_t st;
    ASSERT_EQ(zip_stat(zip, entry, 0, &st), 0) << entry;
    // The size is that of the unpacked entry, so one read must deliver all of it.
    std::string text(st.size, '\0');
    zip_file_t* f = zip_fopen(zip, entry, 0);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(zip_fread(f, text.data(), st.size), static_cast<zip_int64_t>(st.size));
    zip_fclose(f);
    // Closes the archive without writing anything back.
    zip_discard(zip);
    ASSERT_TRUE(doc.load_string(text.c_str()));
  }

  upload::TempFile file_;
  excel::Rows rows_;
  std::vector<std::string> sheet_names_;
  pugi::xml_document sheet_;
  pugi::xml_document styles_;
};

// A failed export is recorded with its message and gives an empty string, which WrittenWorkbook
// then reports as unreadable too.
std::string ExportBytes(excel::ExcelExporter& exporter) {
  auto bytes = exporter.ExportToBytes();
  EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : bytes.error());
  return bytes.ok() ? *bytes : "";
}

// libxlsxwriter stores a width w as w plus the cell padding, 0.7109375 for the default font.
constexpr double kPadding = 0.7109375;

TEST(ExcelExporter, DescriptorExportWritesTaggedFieldsInDeclaredOrder) {
  std::vector<RoleRow> rows = {
      {.role_id = 1,
       .role_name = "管理员",
       .role_sort = 0,
       .ratio = 0.1,
       .active = true,
       .remark = "",
       .secret = "x"},
      {.role_id = 2,
       .role_name = "普通角色",
       .role_sort = 3,
       .ratio = 2.5,
       .active = false,
       .remark = "  空格  ",
       .secret = "y"},
  };
  excel::ExcelExporter exporter;
  // SetAutoHeadersFromStruct takes no argument, so the record type whose tags it reads can only
  // come from the rows given to SetData.
  exporter.SetOptions(excel::StandardExportOptions()).SetData(rows).SetAutoHeadersFromStruct();
  EXPECT_EQ(exporter.field_names(), (std::vector<std::string>{"role_id", "role_name", "role_sort",
                                                              "ratio", "active", "remark"}));
  WrittenWorkbook book(ExportBytes(exporter));

  EXPECT_EQ(book.sheet_names(), std::vector<std::string>{"Sheet1"});
  ASSERT_EQ(book.rows().size(), 3u);
  EXPECT_EQ(book.rows()[0],
            (excel::Row{"角色编号", "角色名称", "显示顺序", "比例", "启用", "备注信息"}));
  // Integers and floats as numbers, booleans as booleans; an empty text is an empty (styled)
  // cell, and trailing empty cells are not part of the row.
  EXPECT_EQ(book.rows()[1], (excel::Row{"1", "管理员", "0", "0.1", "TRUE"}));
  EXPECT_EQ(book.rows()[2], (excel::Row{"2", "普通角色", "3", "2.5", "FALSE", "  空格  "}));
  // F2 is the empty remark of the first record. The reader leaves it out of the row, so only the
  // XML shows that the cell was written.
  EXPECT_TRUE(book.HasCell("F2"));

  // The third width is the default of 15, as role_sort has none in its tag.
  const double widths[] = {10, 15, 15, 12, 8, 32};
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(book.Width(i + 1), widths[i] + kPadding) << i;
  EXPECT_DOUBLE_EQ(book.Height(1), 20);
  EXPECT_DOUBLE_EQ(book.Height(2), 18);
}

TEST(ExcelExporter, StandardOptionsStyleHeaderAndStripedRows) {
  // Three rows are needed to see the stripe come and go again: white, grey, white. Each row lacks
  // the key "b", which makes column B blank throughout.
  std::vector<excel::MapRow> rows(3, excel::MapRow{{"a", std::string("x")}});
  excel::ExcelExporter exporter;
  exporter.SetOptions(excel::StandardExportOptions())
      .SetHeadersAndFields({"甲", "乙"}, {"a", "b"})
      .SetData(rows);
  WrittenWorkbook book(ExportBytes(exporter));

  CellStyle header = book.Style("B1");
  EXPECT_EQ(header.fill, "FFE7E7ED");
  EXPECT_TRUE(header.bold);
  EXPECT_EQ(header.font_color, "FF000000");
  EXPECT_DOUBLE_EQ(header.font_size, 12);
  EXPECT_EQ(header.align_h, "center");
  EXPECT_EQ(header.align_v, "center");
  EXPECT_EQ(header.border_style, "thin");
  EXPECT_EQ(header.border_color, "FF000000");

  struct {
    const char* ref;
    const char* fill;
  } cases[] = {{"A2", "FFFFFFFF"}, {"B2", "FFFFFFFF"}, {"A3", "FFF2F2F2"},
               {"B3", "FFF2F2F2"}, {"A4", "FFFFFFFF"}, {"B4", "FFFFFFFF"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ref);
    // Empty cells carry the row's style too.
    ASSERT_TRUE(book.HasCell(c.ref));
    CellStyle data = book.Style(c.ref);
    EXPECT_EQ(data.fill, c.fill);
    EXPECT_FALSE(data.bold);
    EXPECT_DOUBLE_EQ(data.font_size, 12);
    EXPECT_EQ(data.align_h, "center");
    EXPECT_EQ(data.align_v, "center");
    EXPECT_EQ(data.border_color, "FFCCCCCC");
  }
}

TEST(ExcelExporter, NewExporterOptionsAlignDataLeftWithoutStripes) {
  // Two rows without any keys are enough, since A3 is the row a stripe would colour. SetOptions is
  // not called, so what is checked is the exporter's own defaults.
  std::vector<excel::MapRow> rows(2);
  excel::ExcelExporter exporter;
  exporter.SetHeadersAndFields({"甲"}, {"a"}).SetData(rows);
  WrittenWorkbook book(ExportBytes(exporter));
  EXPECT_EQ(book.Style("A1").fill, "FF366092");
  EXPECT_EQ(book.Style("A1").font_color, "FFFFFFFF");
  EXPECT_EQ(book.Style("A2").align_h, "left");
  EXPECT_EQ(book.Style("A3").fill, "FFFFFFFF");  // no stripes
  EXPECT_DOUBLE_EQ(book.Height(1), 25);
  EXPECT_DOUBLE_EQ(book.Height(2), 20);
  EXPECT_DOUBLE_EQ(book.Width(1), 15 + kPadding);
}

TEST(ExcelExporter, TwentySeventhColumnIsAA) {
  std::vector<std::string> headers, fields;
  for (int i = 1; i <= 27; ++i) {
    headers.push_back("H" + std::to_string(i));
    fields.push_back("f" + std::to_string(i));
  }
  // Setting an empty list of rows is valid and gives just the header row; an export without any
  // SetData call is an error, as the failure cases show.
  std::vector<excel::MapRow> rows;
  excel::ExcelExporter exporter;
  exporter.SetOptions(excel::StandardExportOptions()).SetHeadersAndFields(headers, fields);
  exporter.SetData(rows);
  WrittenWorkbook book(ExportBytes(exporter));
  ASSERT_EQ(book.rows().size(), 1u);
  // CellAt counts from 0, so index 26 is the 27th column, AA.
  EXPECT_EQ(excel::CellAt(book.rows()[0], 26), "H27");
  EXPECT_TRUE(book.HasCell("AA1"));
  EXPECT_EQ(book.Style("AA1").fill, "FFE7E7ED");
  EXPECT_DOUBLE_EQ(book.Width(27), 15 + kPadding);
}

TEST(ExcelExporter, TemplateOptionsExcludeFieldsAndPaintRequiredHeadersRed) {
  std::vector<RoleRow> rows(1);
  excel::ExportOptions options = excel::StandardExportOptions();
  // Both lists hold member names, not column titles. With role_id left out, role_name moves into
  // column A, and that is why the red header is looked for in A1.
  options.exclude_fields = {"role_id", "ratio"};
  options.red_font_fields = {"role_name"};
  excel::ExcelExporter exporter;
  exporter.SetOptions(options).SetData(rows).SetAutoHeadersFromStruct();
  WrittenWorkbook book(ExportBytes(exporter));
  ASSERT_FALSE(book.rows().empty());
  EXPECT_EQ(book.rows()[0], (excel::Row{"角色名称", "显示顺序", "启用", "备注信息"}));
  EXPECT_EQ(book.Style("A1").font_color, "FFFF0000");
  EXPECT_TRUE(book.Style("A1").bold);
  // Only the listed field turns red; its neighbour keeps the normal header colour.
  EXPECT_EQ(book.Style("B1").font_color, "FF000000");
  EXPECT_DOUBLE_EQ(book.Width(1), 15 + kPadding);
}

// Widths given with the columns take precedence as a whole over those in the options: a single own
// width of 30 leaves columns two and three without any, not with 25 and 15.
TEST(ExcelExporter, ColumnWidthRules) {
  struct Case {
    const char* name;
    std::vector<double> own;
    std::vector<double> options;
    std::vector<double> expected;  // -1: no width written
  } cases[] = {
      {"options widths, rest default", {}, {20, 25}, {20, 25, 15}},
      {"own widths win, missing ones stay unset", {30}, {20, 25}, {30, -1, -1}},
      {"extra widths are ignored", {}, {1, 2, 3, 4}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    excel::ExportOptions options = excel::StandardExportOptions();
    options.column_widths = c.options;
    std::vector<excel::MapRow> rows;
    excel::ExcelExporter exporter;
    exporter.SetOptions(options);
    if (c.own.empty()) {
      exporter.SetHeadersAndFields({"a", "b", "c"}, {"a", "b", "c"});
    } else {
      // Sets one column and thereby one own width. The next call replaces titles and fields but
      // keeps that width, which gives three columns with a single width.
      exporter.SetColumns({{"a", "a", c.own[0]}});
      exporter.SetHeadersAndFields({"a", "b", "c"}, {"a", "b", "c"});
    }
    exporter.SetData(rows);
    WrittenWorkbook book(ExportBytes(exporter));
    for (int i = 0; i < 3; ++i) {
      // The marker -1 is compared as it is, because padding is added only to widths that were
      // really written.
      double expected = c.expected[i] < 0 ? -1 : c.expected[i] + kPadding;
      EXPECT_DOUBLE_EQ(book.Width(i + 1), expected) << "column " << i + 1;
    }
  }
}

TEST(ExcelExporter, MapRowsFillByKeyAndRecordRowsByExactMemberName) {
  std::vector<excel::MapRow> maps = {
      {{"htbh", std::string("HT-1")}, {"htje", 1234.5}, {"htsfgd", std::string("是")}},
      {{"htbh", std::string("HT-2")}, {"htje", std::monostate{}}},  // null: empty
  };
  excel::ExcelExporter map_export;
  map_export.SetOptions(excel::StandardExportOptions())
      .SetHeadersAndFields({"合同编号", "合同金额", "是否归档"}, {"htbh", "htje", "htsfgd"})
      .SetData(maps);
  WrittenWorkbook map_book(ExportBytes(map_export));
  ASSERT_EQ(map_book.rows().size(), 3u);
  EXPECT_EQ(map_book.rows()[1], (excel::Row{"HT-1", "1234.5", "是"}));
  // The null amount and the missing last key are both blank, and as trailing blanks they drop out
  // of the row that is read back.
  EXPECT_EQ(map_book.rows()[2], (excel::Row{"HT-2"}));

  // Embedded records' fields count; a key that is not a member name (camel case) stays empty.
  std::vector<AuditRow> records(1);
  records[0].base_id = 42;
  records[0].title = "登录";
  excel::ExcelExporter record_export;
  // "Title" differs from the member title in case alone and still finds nothing, so the third cell
  // is blank and the row reads back with two.
  record_export.SetOptions(excel::StandardExportOptions())
      .SetHeadersAndFields({"编号", "标题", "别名"}, {"base_id", "title", "Title"})
      .SetData(records);
  WrittenWorkbook record_book(ExportBytes(record_export));
  ASSERT_EQ(record_book.rows().size(), 2u);
  EXPECT_EQ(record_book.rows()[1], (excel::Row{"42", "登录"}));
}

// AddFormattedRow is looser than plain record rows: "Lrrq" finds the member lrrq. It is also meant
// for people to read, so true becomes 是 and zero values become blanks, while a name that matches
// no member gives a blank column.
TEST(ExcelExporter, FormattedRowsLookFieldsUpAndFormatThem) {
  ContractRow filled;
  filled.htbh = "HT-0001";
  filled.lrrq = datetime::Date::FromLocal(2025, 1, 1);
  filled.htje = *decimal::Decimal::Parse("1234.50");
  filled.htsfgd = true;
  filled.rate = 0.5;
  filled.create_time = datetime::Datetime::FromLocal(2024, 3, 5, 14, 7, 9);
  ContractRow empty;
  empty.htbh = "HT-0002";
  excel::ExcelExporter exporter;
  exporter.SetOptions(excel::StandardExportOptions())
      .SetHeadersAndFields(
          {"合同编号", "录入日期", "合同金额", "是否归档", "比例", "创建时间", "无此列"},
          {"htbh", "Lrrq", "htje", "htsfgd", "rate", "create_time", "nothing"});
  // Rows are added one by one here instead of through SetData, which needs the columns set first
  // and then Begin.
  ASSERT_TRUE(exporter.Begin().ok());
  ASSERT_TRUE(exporter.AddFormattedRow(filled).ok());
  ASSERT_TRUE(exporter.AddFormattedRow(empty).ok());
  WrittenWorkbook book(ExportBytes(exporter));
  ASSERT_EQ(book.rows().size(), 3u);
  // The amount loses its trailing zero, and the unknown last column is a trailing blank, so six of
  // the seven cells are read back.
  EXPECT_EQ(book.rows()[1],
            (excel::Row{"HT-0001", "2025-01-01", "1234.5", "是", "0.5", "2024-03-05 14:07:09"}));
  // Zero dates, amounts, false and 0.0 are empty cells.
  EXPECT_EQ(book.rows()[2], (excel::Row{"HT-0002"}));

  // Record rows written as they are: dates and amounts by their text.
  std::vector<ContractRow> raw = {filled};
  // The same record through SetData, without row formatting: dates and amounts come out with the
  // same texts.
  excel::ExcelExporter plain;
  plain.SetHeadersAndFields({"a", "b", "c"}, {"lrrq", "htje", "create_time"}).SetData(raw);
  WrittenWorkbook plain_book(ExportBytes(plain));
  ASSERT_EQ(plain_book.rows().size(), 2u);
  EXPECT_EQ(plain_book.rows()[1], (excel::Row{"2025-01-01", "1234.5", "2024-03-05 14:07:09"}));
}

TEST(ExcelExporter, EmbeddedRecordFieldsComeFirstInDescriptorColumns) {
  std::vector<AuditRow> rows(1);
  excel::ExcelExporter exporter;
  exporter.SetOptions(excel::StandardExportOptions()).SetData(rows).SetAutoHeadersFromStruct();
  EXPECT_EQ(exporter.headers(), (std::vector<std::string>{"编号", "标题"}));
  // The 9 is the width AuditRow gives to the inherited member; the tag in AuditBase has none.
  EXPECT_EQ(exporter.column_widths(), (std::vector<double>{9, 30}));
}

// The setters return the exporter for chaining and so cannot report a problem. Each mistake, even
// a bad colour, comes to light when the export is asked for.
TEST(ExcelExporter, FailuresCarryTheirMessages) {
  struct Case {
    const char* name;
    std::function<void(excel::ExcelExporter&)> setup;
    const char* message;
  };
  // Static, so that the lambdas can name them without a capture.
  static std::vector<Untagged> untagged(1);
  static std::vector<excel::MapRow> maps(1);
  Case cases[] = {
      {"no data", [](excel::ExcelExporter& e) { e.SetHeadersAndFields({"a"}, {"a"}); },
       "数据不能为空"},
      {"record without descriptors",
       [](excel::ExcelExporter& e) { e.SetData(untagged).SetAutoHeadersFromStruct(); },
       "表头或字段名不能为空"},
      {"headers without field names",
       [](excel::ExcelExporter& e) { e.SetData(maps).SetHeadersAndFields({"a"}, {}); },
       "表头或字段名不能为空"},
      {"bad colour",
       [](excel::ExcelExporter& e) {
         auto o = excel::StandardExportOptions();
         o.header_bg_color = "blue";
         e.SetOptions(o).SetData(maps).SetHeadersAndFields({"a"}, {"a"});
       },
       "invalid color: \"blue\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    excel::ExcelExporter exporter;
    c.setup(exporter);
    auto bytes = exporter.ExportToBytes();
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error(), c.message);
  }
}

// An empty list of records still has a type, so the titles come from its tags and the sheet has
// all six of them.
TEST(ExcelExporter, DescriptorExportWithoutRowsHoldsOnlyTheHeaderRow) {
  std::vector<RoleRow> rows;
  excel::ExcelExporter exporter;
  exporter.SetOptions(excel::StandardExportOptions()).SetData(rows).SetAutoHeadersFromStruct();
  WrittenWorkbook book(ExportBytes(exporter));
  ASSERT_EQ(book.rows().size(), 1u);
  EXPECT_EQ(book.rows()[0].size(), 6u);
}

TEST(ExcelExporter, StreamedRowsKeepTheirOrderAndStripes) {
  excel::ExcelExporter exporter;
  exporter.SetOptions(excel::StandardExportOptions())
      .SetColumns({{"n", "序号", 8}, {"t", "文本", 20}});
  ASSERT_TRUE(exporter.Begin().ok());
  constexpr int kRows = 5000;
  // Ten pages of 500 rows, with n running from 1 to 5000 across them, so a row lost or swapped at
  // a page boundary would shift the numbers.
  for (int page = 0; page < kRows / 500; ++page) {
    for (int i = 0; i < 500; ++i) {
      int n = page * 500 + i + 1;
      excel::CellValue cells[] = {int64_t{n}, "行" + std::to_string(n)};
      ASSERT_TRUE(exporter.AddRow(cells).ok());
    }
  }
  // The header row is not counted, while the sheet read back has one row more.
  EXPECT_EQ(exporter.rows_written(), kRows);
  WrittenWorkbook book(ExportBytes(exporter));
  ASSERT_EQ(book.rows().size(), static_cast<size_t>(kRows + 1));
  // The header sits at index 0, so index kRows is the last data row.
  EXPECT_EQ(book.rows()[kRows], (excel::Row{std::to_string(kRows), "行" + std::to_string(kRows)}));
  // Sheet row r holds data row r - 1 (counted from 1): the 4999th is white, the 5000th grey.
  EXPECT_EQ(book.Style("A5000").fill, "FFFFFFFF");
  // The stripe must follow the row's number in the whole export and not start again with each
  // page.
  EXPECT_EQ(book.Style("A5001").fill, "FFF2F2F2");
}

// One value per row under a single column, so the row index finds the case. NaN has no number form
// in a sheet and becomes text, and a byte that is not valid UTF-8 turns into the replacement
// character.
TEST(ExcelExporter, CellValuesOfEveryKind) {
  struct Case {
    const char* name;
    excel::CellValue value;
    const char* read_back;
  } cases[] = {
      {"integer zero stays", int64_t{0}, "0"},
      {"negative integer", int64_t{-17}, "-17"},
      {"fraction", 0.25, "0.25"},
      {"empty", std::monostate{}, ""},
      {"not a number is written as text", std::nan(""), "NaN"},
      {"boolean", true, "TRUE"},
      {"text with markup", std::string("<b>&\"'"), "<b>&\"'"},
      {"control character", std::string("a\tb\x01"), "a\tb\x01"},
      {"invalid UTF-8 is replaced", std::string("a\xff"), "a\xEF\xBF\xBD"},
      {"texts are cut at the longest a cell holds", std::string(40000, 'x'), ""},
  };
  excel::ExcelExporter exporter;
  exporter.SetHeadersAndFields({"v"}, {"v"});
  ASSERT_TRUE(exporter.Begin().ok());
  for (const auto& c : cases) {
    excel::CellValue cells[] = {c.value};
    ASSERT_TRUE(exporter.AddRow(cells).ok()) << c.name;
  }
  WrittenWorkbook book(ExportBytes(exporter));
  // The blank value still takes a row of its own; otherwise the cases after it would be compared
  // with the wrong rows.
  ASSERT_EQ(book.rows().size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string& cell = excel::CellAt(book.rows()[i + 1], 0);
    // The type is tested first, because std::get throws when the variant holds another kind.
    if (std::get_if<std::string>(&cases[i].value) &&
        std::get<std::string>(cases[i].value).size() == 40000) {
      // A cell holds at most 32767 characters; the rest is cut off without an error.
      EXPECT_EQ(cell, std::string(32767, 'x'));
      continue;
    }
    EXPECT_EQ(cell, cases[i].read_back);
  }
}

TEST(ExcelExporter, DatesAndDecimalsBecomeTheirTexts) {
  // Offers nothing but ToString, which is enough for ToCell to write it as text with the needless
  // zeros removed.
  struct Money {
    std::string text;
    std::string ToString() const { return text; }
  };
  EXPECT_EQ(std::get<std::string>(excel::ToCell(Money{"1234.50"})), "1234.5");
  EXPECT_EQ(std::get<std::string>(excel::ToCell(Money{"100.00"})), "100");
  // A filled optional gives the cell of its content, with int widened to the 64-bit kind that
  // cells use.
  EXPECT_EQ(std::get<int64_t>(excel::ToCell(std::optional<int>(5))), 5);
  // An empty optional and a JSON null both become the blank cell, not an empty text.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(excel::ToCell(std::optional<int>())));
  EXPECT_EQ(std::get<std::string>(excel::ToCell(nlohmann::json("x"))), "x");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(excel::ToCell(nlohmann::json())));
}

// Trailing zeros of the fraction go, along with a point left bare and the sign of a zero. Whole
// numbers keep their zeros, and a text that is not a plain decimal, such as 1e5, comes back
// unchanged.
TEST(ExcelExporter, PlainDecimalText) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"1234.50", "1234.5"}, {"100.00", "100"}, {"0.00", "0"},  {"-0.0", "0"},
               {"-12.340", "-12.34"}, {"7", "7"},        {"abc", "abc"}, {"1e5", "1e5"}};
  for (const auto& c : cases) EXPECT_EQ(excel::PlainDecimalText(c.in), c.out) << c.in;
}

// A tag with ";" is split there alone, so commas belong to the value; without one, commas
// separate, and "a,b" ends at "a". Spaces around keys and values are trimmed and keys are case
// sensitive. A key without a value and an absent key both give an empty string.
TEST(ExcelExporter, ParseExportTag) {
  struct {
    const char* tag;
    const char* key;
    const char* value;
  } cases[] = {
      {"name=角色名称,width=15", "name", "角色名称"},
      {"name=角色名称,width=15", "width", "15"},
      {" name = 角色名称 ; width = 15 ", "width", "15"},
      {"name=a,b;width=15", "name", "a,b"},  // ";" form keeps the comma in a title
      {"name=a,b,width=15", "name", "a"},
      {"width", "width", ""},
      {"", "name", ""},
      {"name=x", "Name", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(excel::ParseExportTag(c.tag, c.key), c.value);
  }
}

// Letters count from 1 with no digit for zero: AA is 1 * 26 + 1 = 27, and XFD is 24 * 676 + 6 * 26
// + 4 = 16384, the last column a sheet has.
TEST(CellRef, ColumnLettersAndReferences) {
  struct {
    int64_t column;
    const char* letters;
  } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {16384, "XFD"}};
  for (const auto& c : cases) {
    EXPECT_EQ(excel::ColumnLetters(c.column), c.letters);
    auto ref = excel::ParseCellRef(std::string(c.letters) + "7");
    ASSERT_TRUE(ref.has_value());
    EXPECT_EQ(ref->column, c.column);
    EXPECT_EQ(ref->row, 7);
  }
  // One column beyond the last, XFE being 16385. The next ones are row 0, a digit before the
  // letter, and one row beyond the last, 1048576.
  EXPECT_FALSE(excel::ParseCellRef("XFE1").has_value());
  EXPECT_FALSE(excel::ParseCellRef("A0").has_value());
  EXPECT_FALSE(excel::ParseCellRef("1A").has_value());
  EXPECT_FALSE(excel::ParseCellRef("A1048577").has_value());
}

// A temp folder of its own for the export's files, so a leftover would show.
class ExportDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("excel-test-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    const char* old = std::getenv("TMPDIR");
    // Copied into a string at once, because setenv may invalidate the pointer getenv returned.
    old_tmpdir_ = old ? old : "";
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    // A variable that was unset and one that was empty are both saved as an empty string, and both
    // end up unset.
    if (old_tmpdir_.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    fs::remove_all(dir_);
  }
  size_t FilesLeft() const {
    // Counts the entries directly in the folder; a default directory_iterator is the end of the
    // range.
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }

  fs::path dir_;
  std::string old_tmpdir_;
};

// Two routes on a real engine: one exports and answers with the workbook, the other fails to
// export and answers in its own way. The handlers write to locals of this test by reference, so
// the engine must be gone before those are.
TEST_F(ExportDownload, AnswersTheWorkbookAsAnAttachmentAndLeavesNoFile) {
  std::vector<RoleRow> rows(1);
  rows[0].role_id = 7;
  rows[0].role_name = "审计";
  size_t files_during_handler = 0;
  http::EngineSetup setup = testing_support::TestEngineSetup();
  setup.register_routes = [&](http::Engine& engine) -> common::Status {
    RETURN_IF_ERROR(engine.Handle("POST", "/api/test/export", {[&](http::Context& ctx) {
                                    // Set beforehand to show that the export replaces the header
                                    // instead of adding a second one; the count of 1 below checks
                                    // this.
                                    ctx.SetHeader("Access-Control-Expose-Headers", "X-Old");
                                    excel::ExcelExporter exporter;
                                    exporter.SetOptions(excel::StandardExportOptions())
                                        .SetFileName("role_1718000000000")
                                        .SetData(rows)
                                        .SetAutoHeadersFromStruct();
                                    common::Status st = exporter.ExportAndDownload(ctx);
                                    EXPECT_TRUE(st.ok());
                                    // Taken while the handler is still running, so it shows that
                                    // the temporary file is gone as soon as ExportAndDownload
                                    // returns, not just at the end of the request.
                                    files_during_handler = FilesLeft();
                                  }}));
    return engine.Handle("POST", "/api/test/fail", {[&](http::Context& ctx) {
                           std::vector<Untagged> none(1);
                           excel::ExcelExporter exporter;
                           exporter.SetData(none).SetAutoHeadersFromStruct();
                           common::Status st = exporter.ExportAndDownload(ctx);
                           EXPECT_EQ(st.error(), "表头或字段名不能为空");
                           // A failed export must leave the response untouched, or the handler
                           // could no longer send an answer of its own.
                           EXPECT_FALSE(ctx.Written());
                           ctx.Data(200, "text/plain", "failed");
                         }});
  };
  auto served = testing_support::ServedEngine::Start(setup);
  ASSERT_NE(served, nullptr);

  httplib::Client client("127.0.0.1", served->port());
  auto res = client.Post("/api/test/export");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), excel::kXlsxContentType);
  EXPECT_EQ(res->get_header_value_count("Content-Type"), 1u);
  // The handler gave the name without an extension; the export adds it.
  EXPECT_EQ(res->get_header_value("Content-Disposition"),
            "attachment; filename=\"role_1718000000000.xlsx\"");
  EXPECT_EQ(res->get_header_value("Access-Control-Expose-Headers"), "Content-Disposition");
  EXPECT_EQ(res->get_header_value_count("Access-Control-Expose-Headers"), 1u);
  EXPECT_EQ(files_during_handler, 0u);
  {
    // The block ends the book, which keeps a temporary file of its own, before the folder is
    // counted at the end.
    WrittenWorkbook book(res->body);
    ASSERT_EQ(book.rows().size(), 2u);
    EXPECT_EQ(excel::CellAt(book.rows()[1], 1), "审计");
  }

  auto failed = client.Post("/api/test/fail");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->body, "failed");
  // The server is shut down before the count, so no request can still be holding a file.
  served.reset();
  EXPECT_EQ(FilesLeft(), 0u);
}

// An exporter that has begun but is never asked for its bytes must clean up in its destructor.
TEST_F(ExportDownload, AnExporterDroppedUnfinishedLeavesNoFile) {
  {
    excel::ExcelExporter exporter;
    exporter.SetHeadersAndFields({"a"}, {"a"});
    ASSERT_TRUE(exporter.Begin().ok());
    excel::CellValue cells[] = {std::string("x")};
    ASSERT_TRUE(exporter.AddRow(cells).ok());
    // Shows that rows do go through a file in this folder, without which the count of zero after
    // the block would prove nothing.
    EXPECT_GT(FilesLeft(), 0u);
  }
  EXPECT_EQ(FilesLeft(), 0u);
}

}  // namespace
