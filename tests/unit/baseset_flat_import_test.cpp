// The row checks of a flat lookup list import.

#include <gtest/gtest.h>

#include <string>

#include "app/service/baseset/flat_list_import.h"

namespace {

// Rows are counted from 1 with the heading as row 1, so the empty third entry is row 3. All errors
// are gathered before failing, and a repeated text names the row where it first stood. Texts are
// compared untrimmed: " a " is no duplicate of "a".
TEST(FlatListImportRows, NumbersEveryRowErrorAndEscapesCellTexts) {
  const excel::Rows rows = {
      {"合同状态"}, {"a"}, {}, {"stored"}, {"<x>"}, {"<x>"}, {" a "}, {"a"},
  };
  auto taken = [](const std::string& name) -> common::Result<bool> { return name == "stored"; };
  auto checked = service::CheckFlatListRows(rows, "合同状态", taken);
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error(),
            "导入失败，共 4 条数据错误，错误如下：<br/>"
            "1、错误：第 3 行的 合同状态 列数据为空！<br/>"
            "2、错误：第 4 行的合同状态 stored 已存在<br/>"
            "3、错误：第 6 行的合同状态 &lt;x&gt; 与第 5 行重复<br/>"
            "4、错误：第 8 行的合同状态 a 与第 2 行重复");

  auto passed = service::CheckFlatListRows({{"合同状态"}, {"a"}, {" a "}}, "合同状态", taken);
  ASSERT_TRUE(passed.ok()) << passed.error();
  EXPECT_EQ(*passed, (std::vector<std::string>{"a", " a "}));
}

// An error from the lookup replaces the numbered list, and its text is escaped like a cell's.
TEST(FlatListImportRows, AFailedLookupFailsTheImport) {
  auto broken = [](const std::string&) -> common::Result<bool> {
    return common::MakeError("lost <connection>");
  };
  auto checked = service::CheckFlatListRows({{"业务员"}, {"a"}}, "业务员", broken);
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error(), "导入失败：lost &lt;connection&gt;");
}

}  // namespace
