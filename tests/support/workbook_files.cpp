/*
 * Turns a table of texts into the bytes of an XLSX workbook and such bytes back into rows, each
 * time through a uniquely named temporary file that is removed before returning. Problems are
 * reported with EXPECT, so the calling test goes on with whatever was returned.
 */
#include "support/workbook_files.h"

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

}  // namespace

std::string WorkbookBytes(const Sheet& sheet) {
  const std::string path = TempPath("sheet_");
  lxw_workbook* book = workbook_new(path.c_str());
  lxw_worksheet* ws = workbook_add_worksheet(book, nullptr);
  for (size_t r = 0; r < sheet.size(); ++r)
    for (size_t c = 0; c < sheet[r].size(); ++c)
      worksheet_write_string(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                             sheet[r][c].c_str(), nullptr);
  // Closing is what writes the file and frees the workbook, so the bytes can be read only after
  // it.
  EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  std::filesystem::remove(path);
  return content.str();
}

excel::Rows ReadWorkbookBytes(const std::string& bytes) {
  const std::string path = TempPath("read_");
  // The unnamed stream closes at the end of the statement, so the file is complete when it is
  // opened below.
  std::ofstream(path, std::ios::binary) << bytes;
  excel::Rows rows;
  auto book = excel::Workbook::Open(path);
  EXPECT_TRUE(book.ok()) << book.error();
  if (book.ok()) {
    auto read = book->ReadRows(0);
    EXPECT_TRUE(read.ok()) << read.error();
    if (read.ok()) rows = std::move(*read);
  }
  std::filesystem::remove(path);
  return rows;
}

}  // namespace testing_support
