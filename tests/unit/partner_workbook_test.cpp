// The pure parts of the partner workbook: the fixed column list, the header reading and the row
// checks of the import.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/service/files/partner_import.h"

namespace {

TEST(PartnerWorkbookColumns, FourteenColumnsInPlaceOrderForDataAndTemplate) {
  for (bool is_template : {false, true}) {
    SCOPED_TRACE(is_template);
    auto fields = service::getPartnerExportFields(is_template);
    ASSERT_EQ(fields.size(), 14u);
    EXPECT_EQ(fields.front().field_name, "dwbh");
    EXPECT_EQ(fields.front().f_name, "单位编号");
    EXPECT_EQ(fields[12].f_name, "统一社会信用代码");
    EXPECT_EQ(fields.back().field_name, "remarks");
    // index_id counts from 1, so the field at position 0 has 1 and the last has 14.
    for (size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(fields[i].index_id, int(i) + 1);
  }
}

TEST(PartnerImportColumns, LastOfRepeatedHeadersCountsAndOtherHeadersAreIgnored) {
  // Spaces around a header are trimmed, so columns 0 and 3 both name the number and the later one,
  // 3, is kept. The header with the suffix in brackets is not recognised and gets an empty field
  // name, which keeps fields aligned with the columns.
  const excel::Row header = {"单位编号",  " 单位名称",      "其他",
                             "单位编号 ", "单位编号(必填)", "备注"};
  service::PartnerImportColumns columns = service::FindPartnerImportColumns(header);
  EXPECT_EQ(columns.number, 3);
  EXPECT_EQ(columns.name, 1);
  EXPECT_EQ(columns.fields, (std::vector<std::string>{"dwbh", "dwmc", "", "dwbh", "", "remarks"}));
  // A missing number column is reported as -1, not as column 0.
  EXPECT_EQ(service::FindPartnerImportColumns({"单位名称"}).number, -1);
}

TEST(PartnerImportRows, LaterColumnOfAFieldWinsAndShortRowsLeaveFieldsEmpty) {
  // Row 0 is the header and yields no partner. The last row has two cells for four columns, so
  // reading its remarks must not run past its end.
  const excel::Rows rows = {
      {"单位编号", "单位名称", "备注", "备注"},
      {" 1 ", "甲", "first", "second"},
      {"2", "乙"},
  };
  auto check = service::CheckPartnerImportRows(rows, service::FindPartnerImportColumns(rows[0]),
                                               [](const std::string&) { return false; });
  ASSERT_TRUE(check.errors.empty());
  ASSERT_EQ(check.partners.size(), 2u);
  EXPECT_EQ(check.partners[0].dwbh, "1");
  EXPECT_EQ(check.partners[0].remarks, "second");
  EXPECT_EQ(check.partners[1].remarks, "");
  EXPECT_EQ(check.partners[1].id, 0);
}

}  // namespace
