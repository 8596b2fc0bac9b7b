// The contract workbook over real HTTP: the export of a page, of all matches and of chosen ids
// with the displayed columns, the import template, and the export's gate.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/dal/gorm.h"
#include "support/admin_suite.h"
#include "support/api_test_support.h"
#include "support/contract_rows.h"
#include "support/workbook_files.h"

namespace {

using datetime::Date;
using nlohmann::json;
using testing_support::ApiAnswer;
using testing_support::InsertContract;
using testing_support::Money;
using testing_support::ReadWorkbookBytes;
using testing_support::UniqueName;

constexpr const char* kXlsx = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// The contract list's columns as stored now, by place.
std::vector<json> ContractColumns(testing_support::ApiClient& client) {
  ApiAnswer answer = client.Get("/files/custom/list?tName=contract");
  EXPECT_EQ(answer.code(), 200) << answer.body;
  std::vector<json> columns(answer.json["data"].begin(), answer.json["data"].end());
  std::stable_sort(columns.begin(), columns.end(), [](const json& a, const json& b) {
    return a["indexId"].get<int64_t>() < b["indexId"].get<int64_t>();
  });
  return columns;
}

size_t ColumnOf(const excel::Row& header, const std::string& title) {
  auto it = std::find(header.begin(), header.end(), title);
  EXPECT_NE(it, header.end()) << title;
  return static_cast<size_t>(it - header.begin());
}

// Sets one seeded contract column hidden for the scope of a test.
class HiddenColumn {
 public:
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
  static ApiAnswer Export(const httplib::Params& form) {
    return admin().PostForm("/files/contract/export", form);
  }

  // Contracts prefix-01 ... prefix-NN in id order.
  static std::vector<int64_t> NumberedContracts(const std::string& prefix, int count) {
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
  ASSERT_EQ(answer.headers.find("Content-Type")->second, kXlsx) << answer.body.substr(0, 200);
  const std::string disposition = answer.headers.find("Content-Disposition")->second;
  EXPECT_EQ(disposition.rfind("attachment; filename=\"contract_", 0), 0u) << disposition;
  EXPECT_EQ(disposition.substr(disposition.size() - 6), ".xlsx\"");

  std::vector<std::string> titles;
  for (const auto& column : ContractColumns(admin()))
    if (column["isShow"] == true) titles.push_back(column["fName"]);
  const excel::Rows rows = ReadWorkbookBytes(answer.body);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], titles);
  const excel::Row& header = rows[0];
  const excel::Row& first = rows[1];
  EXPECT_EQ(excel::CellAt(first, ColumnOf(header, "合同编号")), p + "-1");
  EXPECT_EQ(excel::CellAt(first, ColumnOf(header, "合同金额")), "1200.5");
  EXPECT_EQ(excel::CellAt(first, ColumnOf(header, "货币类型")), "人民币");
  EXPECT_EQ(excel::CellAt(first, ColumnOf(header, "签订日期")), "2025-03-01");
  EXPECT_EQ(excel::CellAt(first, ColumnOf(header, "甲方负责人")), "张三");
  EXPECT_EQ(excel::CellAt(first, ColumnOf(header, "合同是否归档")), "是");
  EXPECT_EQ(excel::CellAt(first, ColumnOf(header, "结束日期")), "");
  const excel::Row& second = rows[2];
  EXPECT_EQ(excel::CellAt(second, ColumnOf(header, "合同编号")), p + "-2");
  EXPECT_EQ(excel::CellAt(second, ColumnOf(header, "合同金额")), "");
  EXPECT_EQ(excel::CellAt(second, ColumnOf(header, "合同是否归档")), "");
}

TEST_F(ContractWorkbook, ExportTakesThePageAllMatchesOrTheChosenIds) {
  const std::string p = UniqueName("EP");
  const std::vector<int64_t> ids = NumberedContracts(p, 22);
  struct Case {
    const char* name;
    httplib::Params form;
    std::vector<int> numbers;  // 1-based contract numbers expected, in order
  };
  std::vector<int> all(22);
  for (int i = 0; i < 22; ++i) all[i] = i + 1;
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
    ASSERT_EQ(rows.size(), c.numbers.size() + 1);
    const size_t number = ColumnOf(rows[0], "合同编号");
    for (size_t i = 0; i < c.numbers.size(); ++i) {
      const int n = c.numbers[i];
      EXPECT_EQ(excel::CellAt(rows[i + 1], number), p + (n < 10 ? "-0" : "-") + std::to_string(n));
    }
  }

  ApiAnswer unbound = Export({{"pageNum", "x"}});
  EXPECT_EQ(unbound.code(), 500);
  EXPECT_FALSE(unbound.msg().empty());
}

TEST_F(ContractWorkbook, TemplateHasEveryColumnButTheEditorAndTwoSamples) {
  HiddenColumn hidden("swhtwz");
  std::vector<std::string> titles;
  for (const auto& column : ContractColumns(admin()))
    if (column["fieldName"] != "xgr" && column["fieldName"] != "htxgrq")
      titles.push_back(column["fName"]);

  ApiAnswer answer = Export({{"isTemplate", "true"}});
  ASSERT_EQ(answer.status, 200);
  ASSERT_EQ(answer.headers.find("Content-Type")->second, kXlsx) << answer.body.substr(0, 200);
  const excel::Rows rows = ReadWorkbookBytes(answer.body);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], titles);
  const excel::Row& header = rows[0];
  EXPECT_NE(std::find(header.begin(), header.end(), "实物合同位置"), header.end());
  EXPECT_EQ(std::find(header.begin(), header.end(), "修改人"), header.end());
  EXPECT_EQ(std::find(header.begin(), header.end(), "修改日期"), header.end());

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
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(std::find(listed[0].begin(), listed[0].end(), "实物合同位置"), listed[0].end());
  EXPECT_NE(std::find(listed[0].begin(), listed[0].end(), "修改人"), listed[0].end());
}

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

}  // namespace
