/*
 * Writes workbooks from cell texts and reads the first sheet of one back, for tests that work with
 * bytes. Writing goes through a temporary file, because the library is given a path to write to,
 * and the file is removed once its bytes are in memory.
 */
#include "support/workbook_support.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/api_test_support.h"
#include "support/test_env.h"

namespace testing_support {
namespace {

std::string TempPath(const std::string& stem) {
  return TestEnv::Get().temp_dir() + "/" + UniqueName(stem) + ".xlsx";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace

// The vector is spelled out to pick the other overload; a bare braced sheet could be taken for a
// Sheet again.
std::string WorkbookBytes(const Sheet& sheet) { return WorkbookBytes(std::vector<Sheet>{sheet}); }

std::string WorkbookBytes(const std::vector<Sheet>& sheets) {
  const std::string path = TempPath("import_");
  lxw_workbook* book = workbook_new(path.c_str());
  for (const Sheet& sheet : sheets) {
    lxw_worksheet* ws = workbook_add_worksheet(book, nullptr);
    for (size_t r = 0; r < sheet.size(); ++r)
      for (size_t c = 0; c < sheet[r].size(); ++c)
        worksheet_write_string(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                               sheet[r][c].c_str(), nullptr);
  }
  EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
  std::string bytes = ReadFile(path);
  std::filesystem::remove(path);
  return bytes;
}

excel::Rows ReadWorkbookBytes(const std::string& bytes) {
  auto rows = WorkbookRows(bytes);
  EXPECT_TRUE(rows.ok()) << rows.error();
  // After a failure the test continues with no rows, so callers should check the size before
  // indexing.
  return rows.ok() ? std::move(*rows) : excel::Rows{};
}

}  // namespace testing_support
