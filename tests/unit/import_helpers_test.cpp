// The shared helpers of the workbook imports: the extension kept from a client's file name and
// the HTML escaping of the answer texts.

#include <gtest/gtest.h>

#include <string>

#include "common/upload/temp_file.h"
#include "common/utils/string_utils.h"

namespace {

TEST(ClientFileExtension, OnlyTheLastPathElementsPlainExtension) {
  struct Case {
    const char* name;
    const char* extension;
  };
  const Case cases[] = {
      {"units.xlsx", ".xlsx"}, {"../../x.XLSX", ".XLSX"},
      {"a\\b\\c.xls", ".xls"}, {"dir.x/name", ""},
      {"a.b\\c", ""},          {"noext", ""},
      {"trailing.", ""},       {"x.xl sx", ""},
      {"x.xlsx/", ""},         {"x.abcdefghijklmnopq", ""},
      {".hidden", ".hidden"},  {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(upload::ClientFileExtension(c.name), c.extension);
  }
}

TEST(HtmlEscape, FiveCharactersBecomeReferences) {
  EXPECT_EQ(utils::HtmlEscape("<a href=\"x\">'&'</a>"),
            "&lt;a href=&#34;x&#34;&gt;&#39;&amp;&#39;&lt;/a&gt;");
  EXPECT_EQ(utils::HtmlEscape("单位 0001"), "单位 0001");
}

}  // namespace
