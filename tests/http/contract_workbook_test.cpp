// The contract workbook over real HTTP: the export of a page, of all matches and of chosen ids
// with the displayed columns, the import template, the import with its checks and answers, an
// exported workbook imported again, and the gates.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/dal/gorm.h"
#include "support/api_test_support.h"
#include "support/api_test_support.h"
#include "support/contract_rows.h"
#include "support/test_env.h"
#include "support/workbook_support.h"

namespace {

using datetime::Date;
using nlohmann::json;
using testing_support::ApiAnswer;
using testing_support::InsertContract;
using testing_support::Money;
using testing_support::ReadWorkbookBytes;
using testing_support::Sheet;
using testing_support::UniqueName;
using testing_support::WorkbookBytes;

// Used both ways: as the type expected on exports and as the type sent with uploads.
constexpr const char* kXlsx = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// The contract list's columns as stored now, by place.
std::vector<json> ContractColumns(testing_support::ApiClient& client) {
  ApiAnswer answer = client.Get("/files/custom/list?tName=contract");
  EXPECT_EQ(answer.code(), 200) << answer.body;
  std::vector<json> columns(answer.json["data"].begin(), answer.json["data"].end());
  // The sort is stable, so columns sharing an indexId keep the order in which the list answered
  // them.
  std::stable_sort(columns.begin(), columns.end(), [](const json& a, const json& b) {
    return a["indexId"].get<int64_t>() < b["indexId"].get<int64_t>();
  });
  return columns;
}

// The header holds the columns' titles in order. The custom fields' titles are left out of the
// comparison: the base settings rename them, perhaps while this test runs.
void ExpectHeader(const excel::Row& header, const std::vector<json>& columns) {
  // The sizes have to agree before the loop, which indexes both lists by the same position.
  ASSERT_EQ(header.size(), columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    const std::string field = columns[i]["fieldName"];
    if (field.rfind("zdy", 0) == 0) continue;
    EXPECT_EQ(header[i], columns[i]["fName"].get<std::string>()) << field;
  }
}

// A title that is not found fails the test but does not stop it. The result is then header.size(),
// one past the last cell, so callers hand it to excel::CellAt instead of indexing the row
// directly.
size_t ColumnOf(const excel::Row& header, const std::string& title) {
  auto it = std::find(header.begin(), header.end(), title);
  EXPECT_NE(it, header.end()) << title;
  return static_cast<size_t>(it - header.begin());
}

// Sets one seeded contract column hidden for the scope of a test.
class HiddenColumn {
 public:
  // The destructor sets the column to shown whatever it was before, so use this only on columns
  // that are visible at the start. It also runs when an ASSERT ends the test early.
  explicit HiddenColumn(const std::string& field_name) : field_name_(field_name) { Set(false); }
  ~HiddenColumn() { Set(true); }

 private:
  void Set(bool shown) {
    auto done = dal::GormDb()->Exec(
        "UPDATE fieldshow SET is_show = ? WHERE t_name = 'contract' AND field_name = ?",
        dal::MakeArgs(shown, field_name_));
    EXPECT_TRUE(done.ok()) << done.error();
  }
  std::string field_name_;
};

class ContractWorkbook : public testing_support::AdminSuite {
 protected:
  // Gives a number already present in the table, against which the import's duplicate check can
  // fail.
  static void AddStored(const std::string& htbh) {
    InsertContract([&](model::Contract& c) {
      c.htbh = htbh;
      c.htmc = htbh;
    });
  }

  static ApiAnswer Export(const httplib::Params& form) {
    return admin().PostForm("/files/contract/export", form);
  }

  // Contracts prefix-01 ... prefix-NN in id order.
  static std::vector<int64_t> NumberedContracts(const std::string& prefix, int count) {
    // Numbers below ten get a leading zero, so contract 2 ends in "-02" and a search for "-2" does
    // not find it. The returned ids are 0-based: ids[6] belongs to contract 07.
    std::vector<int64_t> ids;
    for (int i = 1; i <= count; ++i) {
      const std::string n = (i < 10 ? "-0" : "-") + std::to_string(i);
      ids.push_back(InsertContract([&](model::Contract& c) {
        c.htbh = prefix + n;
        c.htmc = prefix + " 合同" + n;
      }));
    }
    return ids;
  }
};

TEST_F(ContractWorkbook, ExportWritesTheVisibleColumnsAndFormattedCells) {
  const std::string p = UniqueName("EX");
  // The first contract holds one value of each kind that is formatted differently: amount, date,
  // yes/no flag, plain text and a custom field. The second sets only number and name, to show how
  // unset values are written.
  InsertContract([&](model::Contract& c) {
    c.htbh = p + "-1";
    c.htmc = p + " 合同";
    c.htje = Money("1200.50");
    c.money_type = "人民币";
    c.htqdrq = Date::FromLocal(2025, 3, 1);
    c.htjf_fzr = "张三";
    c.htsfgd = true;
    c.zdy1 = "自定义值";
  });
  InsertContract([&](model::Contract& c) {
    c.htbh = p + "-2";
    c.htmc = p + " 合同二";
  });

  ApiAnswer answer = Export({{"htbh", p}, {"pageNum", "1"}, {"pageSize", "10"}});
  ASSERT_EQ(answer.status, 200);
  // Checked before the body is read as a workbook, so that an error answer shows up as its text
  // and not as a parsing failure.
  ASSERT_EQ(answer.headers.find("Content-Type")->second, kXlsx) << answer.body.substr(0, 200);
  const std::string disposition = answer.headers.find("Content-Disposition")->second;
  EXPECT_EQ(disposition.rfind("attachment; filename=\"contract_", 0), 0u) << disposition;
  // The last six characters are the extension plus the closing quote.
  EXPECT_EQ(disposition.substr(disposition.size() - 6), ".xlsx\"");

  // The expected columns are read from the current settings rather than written down here, since
  // the display settings can be changed.
  std::vector<json> shown;
  for (const auto& column : ContractColumns(admin()))
    if (column["isShow"] == true) shown.push_back(column);
  const excel::Rows rows = ReadWorkbookBytes(answer.body);
  // The header row and the two contracts, in id order.
  ASSERT_EQ(rows.size(), 3u);
  ExpectHeader(rows[0], shown);
  const excel::Row& header = rows[0];
  const excel::Row& first = rows[1];
  EXPECT_EQ(excel::CellAt(first, ColumnOf(header, "合同编号")), p + "-1");
  // Cells are found by title, so the checks hold whatever the column order is. The stored 1200.50
  // is written without its trailing zero, and a true flag becomes a word.
  EXPECT_EQ(excel::CellAt(first, ColumnOf(header, "合同金额")), "1200.5");
  EXPECT_EQ(excel::CellAt(first, ColumnOf(header, "货币类型")), "人民币");
  EXPECT_EQ(excel::CellAt(first, ColumnOf(header, "签订日期")), "2025-03-01");
  EXPECT_EQ(excel::CellAt(first, ColumnOf(header, "甲方负责人")), "张三");
  EXPECT_EQ(excel::CellAt(first, ColumnOf(header, "合同是否归档")), "是");
  EXPECT_EQ(excel::CellAt(first, ColumnOf(header, "结束日期")), "");
  const excel::Row& second = rows[2];
  EXPECT_EQ(excel::CellAt(second, ColumnOf(header, "合同编号")), p + "-2");
  // Unset values stay blank: no amount is not written as 0, and an unset archive flag is not
  // written as "no".
  EXPECT_EQ(excel::CellAt(second, ColumnOf(header, "合同金额")), "");
  EXPECT_EQ(excel::CellAt(second, ColumnOf(header, "合同是否归档")), "");
}

TEST_F(ContractWorkbook, ExportTakesThePageAllMatchesOrTheChosenIds) {
  const std::string p = UniqueName("EP");
  // With 22 rows and pages of ten, the second page is full and has neighbours on both sides, so a
  // wrong offset or size would show.
  const std::vector<int64_t> ids = NumberedContracts(p, 22);
  struct Case {
    const char* name;
    httplib::Params form;
    std::vector<int> numbers;  // 1-based contract numbers expected, in order
  };
  std::vector<int> all(22);
  for (int i = 0; i < 22; ++i) all[i] = i + 1;
  // The chosen ids are contracts 9 and 7, sent in that order with a space after the comma, and
  // come back as 7, 9 with the page ignored. The keyword ending in "-2" finds 20, 21 and 22 but
  // not "-02" or "-12", and it overrides the htzt filter, which would match nothing.
  const std::vector<Case> cases = {
      {"second page of ten",
       {{"htbh", p}, {"pageNum", "2"}, {"pageSize", "10"}},
       {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      {"all ignores the page",
       {{"htbh", p}, {"selections", "all"}, {"pageNum", "2"}, {"pageSize", "10"}},
       all},
      {"chosen ids",
       {{"htbh", p},
        {"selections", std::to_string(ids[8]) + ", " + std::to_string(ids[6])},
        {"pageNum", "2"},
        {"pageSize", "10"}},
       {7, 9}},
      {"a keyword replaces the filters",
       {{"keyword", p + "-2"}, {"htzt", "nothing"}, {"pageNum", "1"}, {"pageSize", "10"}},
       {20, 21, 22}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ApiAnswer answer = Export(c.form);
    ASSERT_EQ(answer.status, 200);
    const excel::Rows rows = ReadWorkbookBytes(answer.body);
    // One more row than contracts, for the header.
    ASSERT_EQ(rows.size(), c.numbers.size() + 1);
    const size_t number = ColumnOf(rows[0], "合同编号");
    for (size_t i = 0; i < c.numbers.size(); ++i) {
      const int n = c.numbers[i];
      EXPECT_EQ(excel::CellAt(rows[i + 1], number), p + (n < 10 ? "-0" : "-") + std::to_string(n));
    }
  }

  // The failed request is answered with an error code and a message in place of a workbook.
  ApiAnswer unbound = Export({{"pageNum", "x"}});
  EXPECT_EQ(unbound.code(), 500);
  EXPECT_FALSE(unbound.msg().empty());
}

TEST_F(ContractWorkbook, TemplateHasEveryColumnButTheEditorAndTwoSamples) {
  // Hidden before the template is requested, to prove that the template ignores the display
  // setting. It stays hidden until the test ends, because the list export at the end needs it too.
  HiddenColumn hidden("swhtwz");
  // The two left-out columns are recognised by field name, since titles are settings; everything
  // else is expected whether shown or hidden.
  std::vector<json> offered;
  for (const auto& column : ContractColumns(admin()))
    if (column["fieldName"] != "xgr" && column["fieldName"] != "htxgrq") offered.push_back(column);

  ApiAnswer answer = Export({{"isTemplate", "true"}});
  ASSERT_EQ(answer.status, 200);
  ASSERT_EQ(answer.headers.find("Content-Type")->second, kXlsx) << answer.body.substr(0, 200);
  const excel::Rows rows = ReadWorkbookBytes(answer.body);
  ASSERT_EQ(rows.size(), 3u);
  ExpectHeader(rows[0], offered);
  const excel::Row& header = rows[0];
  EXPECT_NE(std::find(header.begin(), header.end(), "实物合同位置"), header.end());
  EXPECT_EQ(std::find(header.begin(), header.end(), "修改人"), header.end());
  EXPECT_EQ(std::find(header.begin(), header.end(), "修改日期"), header.end());

  // What the two sample rows hold under one title. An empty text means the cell must be blank.
  struct Cell {
    const char* title;
    const char* first;
    const char* second;
  };
  const Cell cells[] = {
      {"合同编号", "HT-0001", "HT-0002"}, {"合同名称", "示例合同一", "示例合同二"},
      {"合同分类", "采购合同", ""},       {"收付类型", "付款", "收款"},
      {"合同金额", "100000", "50000"},    {"签订日期", "2025-01-01", "2025-06-01"},
      {"合同状态", "履行中", "执行中"},   {"结束日期", "2025-12-31", ""},
      {"合同是否归档", "是", ""},         {"录入日期", "2025-01-01", "2025-06-01"},
      {"录入人", "管理员", "录入员"},     {"实物合同位置", "档案室", ""},
      {"备注信息", "备注信息", ""},
  };
  for (const auto& cell : cells) {
    SCOPED_TRACE(cell.title);
    EXPECT_EQ(excel::CellAt(rows[1], ColumnOf(header, cell.title)), cell.first);
    EXPECT_EQ(excel::CellAt(rows[2], ColumnOf(header, cell.title)), cell.second);
  }

  // The list export leaves the hidden column out.
  ApiAnswer list = Export({{"htbh", UniqueName("none")}, {"pageNum", "1"}, {"pageSize", "10"}});
  const excel::Rows listed = ReadWorkbookBytes(list.body);
  // The filter matches no contract, so the answer is the header alone. That is enough to compare
  // columns: the hidden one is gone, while the editor, which the template omits, is there.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(std::find(listed[0].begin(), listed[0].end(), "实物合同位置"), listed[0].end());
  EXPECT_NE(std::find(listed[0].begin(), listed[0].end(), "修改人"), listed[0].end());
}

// Data and template share one route, so the permission check has to depend on isTemplate. The
// refusal is a code in the answer's body, whereas the template comes back as a plain file.
TEST_F(ContractWorkbook, OnlyTheTemplateIsOpenToEverySignedInUser) {
  const std::string name = UniqueName("wb_user_");
  ASSERT_GT(testing_support::CreateUser(name, "wb-test-pass"), 0);
  testing_support::ApiClient user;
  ASSERT_FALSE(user.Login(name, "wb-test-pass").empty());

  ApiAnswer data = user.PostForm("/files/contract/export", {{"pageNum", "1"}, {"pageSize", "1"}});
  EXPECT_EQ(data.code(), 601);
  EXPECT_EQ(data.msg(), "权限不足");
  ApiAnswer sample = user.PostForm("/files/contract/export", {{"isTemplate", "true"}});
  EXPECT_EQ(sample.status, 200);
  EXPECT_EQ(ReadWorkbookBytes(sample.body).size(), 3u);
}

// The stored contract numbered htbh, or none.
std::optional<model::Contract> StoredContract(const std::string& htbh) {
  auto rows = dal::Select<model::Contract>(*dal::GormDb(), "SELECT * FROM contract WHERE htbh = ?",
                                           dal::MakeArgs(htbh));
  EXPECT_TRUE(rows.ok()) << rows.error();
  // A failed query and a missing row both give no value, but the failed query has already been
  // reported above. If several rows share the number, the first one is returned.
  if (!rows.ok() || rows->empty()) return std::nullopt;
  return rows->front();
}

// Returns -1 on a failed query, a value no real count can equal, so the caller's comparison fails
// as well.
int64_t Count(const std::string& sql, const dal::Args& args) {
  auto n = dal::SelectInt(*dal::GormDb(), sql, args);
  EXPECT_TRUE(n.ok()) << n.error();
  return n.ok() ? *n : -1;
}

int64_t ContractsLike(const std::string& prefix) {
  return Count("SELECT COUNT(*) FROM contract WHERE htbh LIKE ?", dal::MakeArgs(prefix + "%"));
}

// Counts over the whole log, not per test. The titles contain the number of imported rows, which
// is what tells one import from another here.
int64_t OperLogRows(const std::string& title) {
  return Count("SELECT COUNT(*) FROM sys_oper_log WHERE title = ?", dal::MakeArgs(title));
}

// The positions matter: the failing-row test changes cells by index, from 0 for the contract
// number to 10 for the signing date.
const std::vector<std::string> kImportHeader = {"合同编号", "合同名称",     "收付类型", "合同金额",
                                                "合同状态", "合同甲方",     "合同乙方", "录入日期",
                                                "录入人",   "合同是否归档", "签订日期"};

// A row of kImportHeader that passes every check.
std::vector<std::string> ValidRow(const std::string& htbh) {
  // The signing date is left empty, which the import accepts. The archive flag must be one of the
  // two allowed words, or blank.
  return {htbh, "名称", "收款", "12.5", "履行中", "甲方", "乙方", "2025-01-02", "录入者", "否", ""};
}

ApiAnswer Import(testing_support::ApiClient& client, const std::string& bytes,
                 const std::string& file_name = "contracts.xlsx") {
  // The upload has to arrive in the form part named "file"; another part name is refused, as a
  // later test shows.
  return client.PostFile("/files/contract/importData", "file", file_name, bytes, kXlsx);
}

// A folder that does not exist counts as empty. Otherwise any entry in it is a failure, so an
// upload must be removed whether its import succeeded or not.
void ExpectNoRequestFilesLeft() {
  const std::string temp = testing_support::TestEnv::Get().config().zdsoft.temp_path;
  if (!std::filesystem::exists(temp)) return;
  for (const auto& entry : std::filesystem::directory_iterator(temp))
    ADD_FAILURE() << "left behind: " << entry.path();
}

// Compares database rows before and after, so the export's formatting and the import's parsing
// have to be exact inverses for these fields.
TEST_F(ContractWorkbook, AnExportedWorkbookImportsBackUnchanged) {
  const std::string p = UniqueName("RT");
  std::vector<model::Contract> originals;
  for (int i = 1; i <= 3; ++i) {
    // The three rows differ where a format has more than one form: contract 2 has the other
    // payment type and is not archived, contract 3 has no start date, and the amounts are 1200.50
    // and 0.01.
    const int64_t id = InsertContract([&](model::Contract& c) {
      c.htbh = p + "-" + std::to_string(i);
      c.htmc = p + " 合同 " + std::to_string(i);
      c.htfl = "工程/土建";
      c.sfklx = i == 2 ? "付款" : "收款";
      c.htje = Money(i == 1 ? "1200.50" : "0.01");
      c.money_type = "人民币";
      c.jsfs = "支票";
      c.htqdrq = Date::FromLocal(2025, 3, i);
      c.htzt = "履行中";
      c.ssxm = "项目";
      c.htxs = "书面";
      c.htzxfs = "分期";
      c.zrbm = "采购部";
      c.zrr = "张三";
      // The ampersand and angle brackets are special in the workbook's XML and must come back as
      // plain characters, like the quotes in the remarks.
      c.htbd = "设备 & <配件>";
      c.start_date = i == 3 ? Date() : Date::FromLocal(2025, 1, 1);
      c.end_date = Date::FromLocal(2025, 12, 31);
      c.htjf = "甲方";
      c.htjf_fzr = "李四";
      c.htyf = "乙方";
      c.htyf_fzr = "王五";
      c.htzynr = "内容";
      c.htycqk = "无";
      c.swhtwz = "档案室";
      c.htsfgd = i != 2;
      c.ywy = "赵六";
      c.htlrrq = Date::FromLocal(2025, 2, 1);
      c.lrr = "录入者";
      c.remarks = "备注 \"引号\"";
      c.zdy1 = "自定义一";
      c.zdy6 = "自定义六";
    });
    // Read back from the database, so the later comparison is with the values as stored, not as
    // set above.
    auto stored = dal::Select<model::Contract>(
        *dal::GormDb(), "SELECT * FROM contract WHERE id = ?", dal::MakeArgs(id));
    ASSERT_TRUE(stored.ok() && stored->size() == 1);
    originals.push_back(stored->front());
  }
  ApiAnswer exported = Export({{"htbh", p}, {"selections", "all"}});
  ASSERT_EQ(exported.status, 200);
  // Without this the import would refuse each row because its number already exists.
  ASSERT_TRUE(
      dal::GormDb()->Exec("DELETE FROM contract WHERE htbh LIKE ?", dal::MakeArgs(p + "%")).ok());

  ApiAnswer imported = Import(admin(), exported.body);
  ASSERT_EQ(imported.code(), 200) << imported.body;
  EXPECT_EQ(imported.msg(), "导入成功，共 3 条数据");
  EXPECT_EQ(OperLogRows("批量导入合同资料，共 3 条"), 1);
  for (const auto& original : originals) {
    SCOPED_TRACE(original.htbh);
    auto again = StoredContract(original.htbh);
    ASSERT_TRUE(again);
    // A new id proves that the row was inserted again and is not the old one left in place. The id
    // is then copied into the expected record so that all other fields can be compared at once.
    EXPECT_NE(again->id, original.id);
    model::Contract expected = original;
    expected.id = again->id;
    EXPECT_EQ(record::ToJson(*again), record::ToJson(expected));
  }
}

// Each of the fourteen rows breaks exactly one rule, followed by one good row, so the test covers
// the messages, their order and the saving of the good row together.
TEST_F(ContractWorkbook, ImportListsEveryFailingRowAndKeepsTheValidOnes) {
  const std::string p = UniqueName("IM");
  AddStored(p + "-old");
  std::vector<std::vector<std::string>> failing;
  // Starts from a valid row with its own number and changes one cell, so only the check on that
  // cell can reject it. The list index goes into the number: the first row is "-f0".
  const auto change = [&](size_t column, const std::string& value) {
    auto row = ValidRow(p + "-f" + std::to_string(failing.size()));
    row[column] = value;
    failing.push_back(row);
  };
  change(0, "");
  change(1, " ");
  change(2, "");
  // A value can be present and still be wrong: an unknown payment type here, and further down an
  // amount with a thousands comma, a date with slashes and an archive flag that is nearly the
  // right word.
  change(2, "收入");
  change(3, "");
  change(3, "12,000");
  change(4, "");
  change(5, "");
  change(6, "");
  change(7, "");
  change(7, "2025/01/01");
  change(8, "");
  // Uses the number stored at the start of the test, so the row is complete but a duplicate.
  change(0, p + "-old");
  change(9, "是的");
  // Entry i is the message for failing row i, so a change above needs its message at the same
  // place.
  const std::vector<std::string> messages = {"合同编号为空！",
                                             "合同名称为空！",
                                             "收付类型为空！",
                                             "收付类型只能为“收款”或“付款”！",
                                             "合同金额为空！",
                                             "合同金额必须为数字！",
                                             "合同状态为空！",
                                             "合同甲方为空！",
                                             "合同乙方为空！",
                                             "录入日期为空！",
                                             "录入日期格式错误，必须为 yyyy-mm-dd 格式！",
                                             "录入人为空！",
                                             "合同编号 " + p + "-old 已存在！",
                                             "合同是否归档只能为“是”或“否”！"};

  Sheet sheet = {kImportHeader};
  sheet.insert(sheet.end(), failing.begin(), failing.end());
  // Placed after all the failing rows, to show that they do not stop the import. A negative amount
  // is a number and is accepted.
  auto valid = ValidRow(p + "-ok");
  valid[3] = "-5";
  valid[10] = "2025/01/01";  // an unreadable signing date is stored empty
  sheet.push_back(valid);
  std::string expected = "导入失败，共 14 条数据错误：<br/>";
  // The message counts errors from 1 and rows as a spreadsheet shows them, with the header as row
  // 1. So i = 0 is error 1 in row 2, and i = 13 is error 14 in row 15.
  for (size_t i = 0; i < messages.size(); ++i) {
    expected += (i ? "<br/>" : "") + std::to_string(i + 1) + "、第 " + std::to_string(i + 2) +
                " 行的" + messages[i];
  }
  ApiAnswer answer = Import(admin(), WorkbookBytes(sheet));
  // The answer is an error although one row was stored; the caller learns only of the failures.
  EXPECT_EQ(answer.code(), 500);
  EXPECT_EQ(answer.msg(), expected);
  EXPECT_EQ(ContractsLike(p + "-f"), 0);
  auto ok = StoredContract(p + "-ok");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->htje.ToString(), "-5");
  EXPECT_TRUE(ok->htqdrq.IsZero());
  EXPECT_EQ(ok->htlrrq.FormatDate(), "2025-01-02");
  // An import with failing rows writes no success entry to the operation log, not even for the row
  // it kept.
  EXPECT_EQ(OperLogRows("批量导入合同资料，共 1 条"), 0);
  ExpectNoRequestFilesLeft();
}

// Duplicates are checked against rows imported earlier from the same file, not only against those
// stored before it.
TEST_F(ContractWorkbook, ALaterRowWithAnImportedNumberFailsAndBlankRowsAreSilent) {
  const std::string p = UniqueName("IR");
  auto no_amount = ValidRow(p + "-3");
  no_amount[3] = "";
  // This number is already stored, so the row fails and its number is repeated in the message. The
  // message contains HTML line breaks, so the number's own markup has to be escaped in it.
  auto escaped = ValidRow(p + "<b>&");
  AddStored(p + "<b>&");
  // The padded title must still be recognised. The sheet rows are: 2 imported, 3 without amount, 4
  // blank, 5 repeating row 2, 6 already stored. The blank row, which includes an ideographic
  // space, gives no error but still counts, so the errors name rows 3, 5 and 6.
  const Sheet sheet = {{" 合同编号 ", "合同名称", "收付类型", "合同金额", "合同状态", "合同甲方",
                        "合同乙方", "录入日期", "录入人", "合同是否归档", "签订日期"},
                       ValidRow(p + "-2"),
                       no_amount,
                       {" ", "", "\u3000"},
                       ValidRow(p + "-2"),
                       escaped};
  ApiAnswer answer = Import(admin(), WorkbookBytes(sheet));
  EXPECT_EQ(answer.code(), 500);
  EXPECT_EQ(answer.msg(),
            "导入失败，共 3 条数据错误：<br/>1、第 3 行的合同金额为空！<br/>2、第 5 行的合同编号 " +
                p + "-2 已存在！<br/>3、第 6 行的合同编号 " + p + "&lt;b&gt;&amp; 已存在！");
  // The first row with the number stays stored although a later one with the same number failed.
  EXPECT_TRUE(StoredContract(p + "-2"));
  EXPECT_FALSE(StoredContract(p + "-3"));
}

TEST_F(ContractWorkbook, ImportRefusesSheetsItCannotUse) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string msg;
  };
  // Real workbooks that fail before any row is looked at: nothing at all, a header without data,
  // and a header lacking the contract number column.
  const std::vector<Case> cases = {
      {"no rows", WorkbookBytes(Sheet{}), "Excel文件为空！"},
      {"header only", WorkbookBytes(Sheet{kImportHeader}), "Excel文件只有表头，没有数据！"},
      {"no number column", WorkbookBytes(Sheet{{"合同名称", "编号"}, {"a", "b"}}),
       "Excel表头中未找到“合同编号”这一列！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ApiAnswer answer = Import(admin(), c.bytes);
    EXPECT_EQ(answer.code(), 500);
    EXPECT_EQ(answer.msg(), c.msg);
  }
  ApiAnswer not_a_workbook = Import(admin(), "<html>not a workbook</html>");
  EXPECT_EQ(not_a_workbook.code(), 500);
  EXPECT_FALSE(not_a_workbook.msg().empty());
  // The upload's own markup must not come back in the message as live tags.
  EXPECT_EQ(not_a_workbook.msg().find('<'), std::string::npos) << not_a_workbook.msg();
  ApiAnswer no_file = admin().PostFile("/files/contract/importData", "upload", "c.xlsx",
                                       WorkbookBytes({kImportHeader}), kXlsx);
  EXPECT_EQ(no_file.code(), 500);
  EXPECT_EQ(no_file.msg(), "http: no such file");

  const std::string title = "批量导入合同资料，共 0 条";
  // Counted beforehand because other imports may have logged the same title; only the increase by
  // one belongs to this request.
  const int64_t logged = OperLogRows(title);
  // Three forms of blank row: a space, no cells, and empty cells with an ideographic space. Rows
  // made only of these are a success with 0 imported, unlike a sheet with no rows below the
  // header, which is refused.
  ApiAnswer blank = Import(admin(), WorkbookBytes({kImportHeader, {" "}, {}, {"", "\u3000"}}));
  EXPECT_EQ(blank.code(), 200) << blank.body;
  EXPECT_EQ(blank.msg(), "导入成功，共 0 条数据");
  EXPECT_EQ(OperLogRows(title), logged + 1);
  ExpectNoRequestFilesLeft();
}

// Both uploads run at the same time under one user and one file name. If the server kept them
// under that name alone, one could overwrite or delete the other's file, and the counts would be
// wrong.
TEST_F(ContractWorkbook, TwoImportsOfFilesWithTheSameNameKeepTheirRowsApart) {
  const std::string a = UniqueName("TA");
  const std::string b = UniqueName("TB");
  const auto sheet_of = [](const std::string& prefix) {
    Sheet sheet = {kImportHeader};
    for (int i = 0; i < 40; ++i) sheet.push_back(ValidRow(prefix + "-" + std::to_string(i)));
    return WorkbookBytes(sheet);
  };
  // Built before the threads start, so that the two requests overlap as much as possible.
  const std::string bytes_a = sheet_of(a), bytes_b = sheet_of(b);
  ApiAnswer answer_a, answer_b;
  // Each thread has its own client carrying the admin's token and writes to its own answer, so the
  // two share nothing they change.
  std::thread first([&] {
    testing_support::ApiClient client;
    client.SetToken(admin().token());
    answer_a = Import(client, bytes_a, "same.xlsx");
  });
  std::thread second([&] {
    testing_support::ApiClient client;
    client.SetToken(admin().token());
    answer_b = Import(client, bytes_b, "same.xlsx");
  });
  // The answers may be read only after both joins.
  first.join();
  second.join();
  EXPECT_EQ(answer_a.msg(), "导入成功，共 40 条数据") << answer_a.body;
  EXPECT_EQ(answer_b.msg(), "导入成功，共 40 条数据") << answer_b.body;
  // Counting by prefix shows that each import stored its own 40 rows, neither losing any nor
  // storing the other's.
  EXPECT_EQ(ContractsLike(a + "-"), 40);
  EXPECT_EQ(ContractsLike(b + "-"), 40);
  ExpectNoRequestFilesLeft();
}

TEST_F(ContractWorkbook, ImportNeedsItsPermission) {
  const std::string name = UniqueName("wi_user_");
  ASSERT_GT(testing_support::CreateUser(name, "wi-test-pass"), 0);
  testing_support::ApiClient user;
  ASSERT_FALSE(user.Login(name, "wi-test-pass").empty());
  const std::string p = UniqueName("IP");
  // The row itself would pass every check, so the refusal can come only from the missing
  // permission. The last check makes sure that nothing was stored before it.
  ApiAnswer answer = Import(user, WorkbookBytes({kImportHeader, ValidRow(p)}));
  EXPECT_EQ(answer.code(), 601);
  EXPECT_EQ(answer.msg(), "权限不足");
  EXPECT_FALSE(StoredContract(p));
}

}  // namespace
