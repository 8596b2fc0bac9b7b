// The contract workbook's columns without a server: which display rows become columns, their
// widths, the template's red titles, and cells of a column that names no contract field.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/service/files/contract_workbook.h"
#include "common/excel/workbook_reader.h"

namespace {

// Sets the four values the column choice depends on; place is the position by which columns are
// sorted, not the order in which rows are given.
dto::FieldShowStruct Column(const std::string& field, const std::string& title, int64_t place,
                            bool shown) {
  dto::FieldShowStruct row;
  row.field_name = field;
  row.f_name = title;
  row.index_id = place;
  row.is_show = shown;
  return row;
}

std::vector<std::string> Fields(const std::vector<dto::FieldShowStruct>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.field_name);
  return out;
}

// The list export follows the visible flag. The template ignores it, so the hidden remarks column
// is included, but it leaves out both the editor and the edit date, even though the editor is
// visible here.
TEST(ContractExportColumns, ListTakesVisibleRowsTemplateAllButTheEditorByPlace) {
  const std::vector<dto::FieldShowStruct> rows = {
      Column("htmc", "合同名称", 2, true),    Column("xgr", "修改人", 3, true),
      Column("htbh", "合同编号", 1, true),    Column("remarks", "备注信息", 5, false),
      Column("htxgrq", "修改日期", 4, false),
  };
  EXPECT_EQ(Fields(service::ContractExportColumns(rows, false)),
            (std::vector<std::string>{"htbh", "htmc", "xgr"}));
  EXPECT_EQ(Fields(service::ContractExportColumns(rows, true)),
            (std::vector<std::string>{"htbh", "htmc", "remarks"}));
}

TEST(ContractExportColumns, WidthsAndRedTitles) {
  struct Case {
    const char* field;
    double width;
  };
  const Case cases[] = {{"htbh", 20}, {"htfl", 20},    {"htmc", 25},   {"swhtwz", 25},
                        {"htbd", 30}, {"remarks", 30}, {"htzynr", 40}, {"htycqk", 40},
                        {"htje", 15}, {"zdy1", 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(service::ContractColumnWidth(c.field), c.width);
  }
  EXPECT_TRUE(service::ContractExportOptions(false).red_font_fields.empty());
  // These nine are the fields whose empty cells the import refuses, so the red titles and the
  // import's checks need to change together.
  EXPECT_EQ(service::ContractExportOptions(true).red_font_fields,
            (std::vector<std::string>{"htbh", "htmc", "sfklx", "htje", "htzt", "htjf", "htyf",
                                      "htlrrq", "lrr"}));
  EXPECT_TRUE(service::ContractExportOptions(true).enable_stripe);
}

TEST(ContractExport, AColumnNamingNoContractFieldHasEmptyCells) {
  const std::vector<dto::FieldShowStruct> columns = {
      Column("htbh", "合同编号", 1, true), Column("no_such_field", "无此字段", 2, true),
      Column("money_type", "货币类型", 3, true), Column("htsfgd", "合同是否归档", 4, true)};
  // The exporter is used in a fixed order: prepare the columns, begin, add the rows, then write
  // the file.
  excel::ExcelExporter exporter;
  service::PrepareContractExport(exporter, columns, false);
  EXPECT_EQ(exporter.file_name().rfind("contract_", 0), 0u);
  // The unknown field is no error: it keeps its column and takes the common width of 15.
  EXPECT_EQ(exporter.column_widths(), (std::vector<double>{20, 15, 15, 15}));
  ASSERT_TRUE(exporter.Begin().ok());
  for (const auto& sample : service::CreateContractTemplateData())
    ASSERT_TRUE(exporter.AddFormattedRow(sample).ok());
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("contract_columns_" + std::to_string(getpid()) + ".xlsx"))
                               .string();
  ASSERT_TRUE(exporter.ExportToFile(path).ok());
  auto book = excel::Workbook::Open(path);
  ASSERT_TRUE(book.ok()) << book.error();
  auto rows = book->ReadRows(0);
  // The rows are already in memory, so the file can go before the checks below, where a failed
  // ASSERT would leave the test early.
  std::filesystem::remove(path);
  ASSERT_TRUE(rows.ok()) << rows.error();
  ASSERT_EQ(rows->size(), 3u);
  EXPECT_EQ((*rows)[0], (excel::Row{"合同编号", "无此字段", "货币类型", "合同是否归档"}));
  EXPECT_EQ((*rows)[1], (excel::Row{"HT-0001", "", "人民币", "是"}));
  // The second sample has text only in its first column here. Empty cells at the end of a row are
  // not read back, while an empty cell between filled ones, as in the first sample, is kept.
  EXPECT_EQ((*rows)[2], (excel::Row{"HT-0002"}));
}

}  // namespace
