// The contract import's column mapping and row checks without a server: the store is a set of
// numbers in memory, so each check's message and the joined answer can be read exactly.

#include <gtest/gtest.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/service/common/workbook_import.h"
#include "app/service/files/contract_import.h"

namespace {

dto::FieldShowStruct Title(const std::string& field, const std::string& title) {
  dto::FieldShowStruct row;
  row.field_name = field;
  row.f_name = title;
  return row;
}

// Lists the same titles in the same order as kHeader, so field n of this list belongs to column n
// of the test rows. The list is built once and shared, and callers only read it.
const std::vector<dto::FieldShowStruct>& DisplayRows() {
  static const std::vector<dto::FieldShowStruct> rows = {
      Title("htbh", "合同编号"),       Title("htmc", "合同名称"),   Title("sfklx", "收付类型"),
      Title("htje", "合同金额"),       Title("htzt", "合同状态"),   Title("htjf", "合同甲方"),
      Title("htyf", "合同乙方"),       Title("htlrrq", "录入日期"), Title("lrr", "录入人"),
      Title("htsfgd", "合同是否归档"), Title("htqdrq", "签订日期"), Title("remarks", "备注信息"),
      Title("xgr", "修改人"),
  };
  return rows;
}

// Tests change cells by their position in this header: 0 is the number, 3 the amount, 7 the entry
// date, 9 the archived flag and 10 the signing date. Moving a title means changing those indexes
// and Valid as well.
const excel::Row kHeader = {"合同编号", "合同名称", "收付类型", "合同金额", "合同状态",
                            "合同甲方", "合同乙方", "录入日期", "录入人",   "合同是否归档",
                            "签订日期", "备注信息", "修改人"};

// A valid row numbered htbh; change(row) alters it.
excel::Row Valid(const std::string& htbh) {
  // The last four cells are blank because those columns are optional, so a row made here passes
  // each check unless a test alters it.
  return {htbh,         "名称",   "收款", "12.5", "履行中", "甲", "乙",
          "2025-01-02", "录入者", "",     "",     "",       ""};
}

// Stands in for the database behind the importer's three hooks. The values DBFAIL, CREATEFAIL and
// RACE trigger the failures a real store could give. The hooks capture this, so the store must
// stay alive and in place while they are in use.
struct MemoryStore {
  std::set<std::string> numbers = {"EXISTING"};
  std::vector<model::Contract> created;
  service::ContractImportStore Hooks() {
    return {
        .read_titles = [] { return DisplayRows(); },
        .find_number = [this](const std::string& htbh) -> common::Result<int64_t> {
          if (htbh == "DBFAIL") return common::MakeError("lookup <failed>");
          return numbers.contains(htbh) ? 1 : 0;
        },
        .create = [this](const model::Contract& c) -> common::Result<bool> {
          if (c.htmc == "CREATEFAIL") return common::MakeError("Data too long for 'a&b'");
          // False without an error means that the number was taken between the lookup and the
          // insert, which the importer reports like any stored number.
          if (c.htmc == "RACE") return false;
          // Recording the number here is what makes a later row of the same sheet with that number
          // fail its lookup.
          numbers.insert(c.htbh);
          created.push_back(c);
          return true;
        },
    };
  }
};

// Titles are trimmed before matching, including the full-width space U+3000. A title without a
// display row is dropped, and when one appears twice the later column is kept, here 3 instead of
// 2.
TEST(ContractImportColumns, TitlesMapToFieldsTrimmedAndTheLastColumnWins) {
  const excel::Row header = {" 合同编号\u3000", "未知", "合同名称", "合同名称"};
  auto columns = service::MapContractImportColumns(header, DisplayRows());
  EXPECT_EQ(columns, (service::ContractImportColumns{{"htbh", 0}, {"htmc", 3}}));

  // A title held by two display rows names the later row's field.
  std::vector<dto::FieldShowStruct> twice = {Title("zdy1", "客户"), Title("zdy2", "客户")};
  EXPECT_EQ(service::MapContractImportColumns({"客户"}, twice),
            (service::ContractImportColumns{{"zdy2", 0}}));
}

TEST(ContractImportRows, EachCheckRecordsItsMessageAndTheRestAreCreated) {
  struct Case {
    const char* name;
    size_t column;
    std::string value;
    std::string message;  // with the row number 2
  };
  // Each case spoils one cell of an otherwise valid row. The header is row 1, so the bad row is
  // row 2 in the message. Cell values and store errors are HTML-escaped inside the text, as the
  // failure message joins the entries with br tags.
  const std::vector<Case> cases = {
      {"number", 0, " ", "第 2 行的合同编号为空！"},
      {"name", 1, "", "第 2 行的合同名称为空！"},
      {"direction", 2, "", "第 2 行的收付类型为空！"},
      {"direction word", 2, "收", "第 2 行的收付类型只能为“收款”或“付款”！"},
      {"amount", 3, "", "第 2 行的合同金额为空！"},
      {"amount with a comma", 3, "12,000", "第 2 行的合同金额必须为数字！"},
      {"status", 4, "", "第 2 行的合同状态为空！"},
      {"party A", 5, "", "第 2 行的合同甲方为空！"},
      {"party B", 6, "", "第 2 行的合同乙方为空！"},
      {"entry date", 7, "", "第 2 行的录入日期为空！"},
      {"entry date form", 7, "2025/01/01", "第 2 行的录入日期格式错误，必须为 yyyy-mm-dd 格式！"},
      {"entered by", 8, "", "第 2 行的录入人为空！"},
      {"stored number", 0, "EXISTING", "第 2 行的合同编号 EXISTING 已存在！"},
      {"escaped number", 0, "<b>", "第 2 行的合同编号 &lt;b&gt; 已存在！"},
      {"archived word", 9, "是的", "第 2 行的合同是否归档只能为“是”或“否”！"},
      {"lookup error", 0, "DBFAIL", "第 2 行导入失败：lookup &lt;failed&gt;"},
      {"creation error", 1, "CREATEFAIL", "第 2 行导入失败：Data too long for &#39;a&amp;b&#39;"},
      {"number stored meanwhile", 1, "RACE", "第 2 行的合同编号 R2 已存在！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStore store;
    // The number has to be stored already, because only the message for an existing number repeats
    // the cell's text.
    if (c.value == "<b>") store.numbers.insert("<b>");
    excel::Row bad = Valid("R2");
    bad[c.column] = c.value;
    const excel::Rows rows = {kHeader, bad, Valid("R3")};
    auto outcome = service::ImportContractRows(
        rows, service::MapContractImportColumns(kHeader, DisplayRows()), store.Hooks());
    // A bad row gives a single message: an empty direction, for example, is reported as empty and
    // not also as a wrong word. The row after it is still imported.
    EXPECT_EQ(outcome.errors, std::vector<std::string>{c.message});
    EXPECT_EQ(outcome.imported, 1);
    ASSERT_EQ(store.created.size(), 1u);
    EXPECT_EQ(store.created[0].htbh, "R3");
  }
}

TEST(ContractImportRows, ValuesAreTrimmedAndOptionalDatesMayBeUnreadable) {
  MemoryStore store;
  excel::Row row = {" R9 ",       " 名称 ", "付款", "-5",         "履行中", "甲",    "乙",
                    "2025-01-02", "录入者", "是",   "2025/01/01", " 备注 ", "修改者"};
  excel::Row exponent = Valid("R10");
  exponent[3] = "1.5e3";
  exponent[9] = "否";
  exponent[10] = "2025-03-04";
  auto outcome = service::ImportContractRows(
      {kHeader, row, exponent}, service::MapContractImportColumns(kHeader, DisplayRows()),
      store.Hooks());
  EXPECT_TRUE(outcome.errors.empty());
  ASSERT_EQ(store.created.size(), 2u);
  const model::Contract& first = store.created[0];
  EXPECT_EQ(first.htbh, "R9");
  EXPECT_EQ(first.htmc, "名称");
  EXPECT_EQ(first.htje.ToString(), "-5");
  EXPECT_TRUE(first.htsfgd);
  // The signing date is optional, so "2025/01/01" becomes a zero date and the row is kept. The
  // same form in the entry date column rejects the row in the test above.
  EXPECT_TRUE(first.htqdrq.IsZero());
  EXPECT_EQ(first.htlrrq.FormatDate(), "2025-01-02");
  EXPECT_EQ(first.remarks, "备注");
  // The sheet does have an editor column, filled with a name, but the importer does not carry it
  // into the contract.
  EXPECT_EQ(first.xgr, "");
  const model::Contract& second = store.created[1];
  // The amount may be written with an exponent: 1.5e3 is stored as 1500. A comma between digits is
  // refused.
  EXPECT_EQ(second.htje.ToString(), "1500");
  EXPECT_FALSE(second.htsfgd);
  EXPECT_EQ(second.htqdrq.FormatDate(), "2025-03-04");
}

TEST(ContractImportRows, ARepeatedNumberFailsAsStoredAndBlankRowsAreSkipped) {
  MemoryStore store;
  excel::Row no_amount = Valid("R3");
  no_amount[3] = "";
  // The blank fourth row is skipped but still counted, so the repeated R2 is reported as row 5,
  // where the user sees it in the sheet. A cell with only a full-width space counts as blank, and
  // so does a row with no cells.
  const excel::Rows rows = {kHeader, Valid("R2"), no_amount, {"", " ", "\u3000"}, Valid("R2"), {}};
  auto outcome = service::ImportContractRows(
      rows, service::MapContractImportColumns(kHeader, DisplayRows()), store.Hooks());
  EXPECT_EQ(outcome.imported, 1);
  EXPECT_EQ(
      service::ImportFailureMessage(outcome.errors),
      "导入失败，共 2 条数据错误：<br/>1、第 3 行的合同金额为空！<br/>2、第 5 行的合同编号 R2 "
      "已存在！");
}

// A sheet on disk with the given rows, removed with the value.
class SheetFile {
 public:
  // The process id keeps test programs running side by side from sharing a file. Two objects alive
  // in one process would use the same path, so a test should hold only one at a time.
  explicit SheetFile(const excel::Rows& rows)
      : path_((std::filesystem::temp_directory_path() /
               ("contract_import_" + std::to_string(getpid()) + ".xlsx"))
                  .string()) {
    lxw_workbook* book = workbook_new(path_.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c)
        worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                               rows[r][c].c_str(), nullptr);
    // Closing writes the file and frees the workbook, so it must come before anything reads the
    // path. EXPECT is used because the ASSERT macros return from the function, which a constructor
    // does not allow.
    EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
  }
  ~SheetFile() { std::filesystem::remove(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(ContractImportWorkbook, AFailedReadOfTheTitlesIsAnsweredAsSuch) {
  SheetFile file({kHeader, Valid("R2")});
  MemoryStore store;
  service::ContractImportStore hooks = store.Hooks();
  // Only the title hook is replaced; the lookup and creation hooks still work, so an empty store
  // afterwards shows that no row was tried.
  hooks.read_titles = []() -> common::Result<std::vector<dto::FieldShowStruct>> {
    return common::MakeError("Error 1142 (42000): SELECT command denied for 'x'@'<host>'");
  };
  auto answer = service::ImportContractsFromWorkbook(file.path(), hooks);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(),
            "Error 1142 (42000): SELECT command denied for &#39;x&#39;@&#39;&lt;host&gt;&#39;");
  EXPECT_TRUE(store.created.empty());

  // The same sheet imports with the normal hooks, which proves that the first error came from
  // reading the titles and not from the file.
  auto imported = service::ImportContractsFromWorkbook(file.path(), store.Hooks());
  ASSERT_TRUE(imported.ok()) << imported.error();
  EXPECT_EQ(*imported, 1);
}

}  // namespace
