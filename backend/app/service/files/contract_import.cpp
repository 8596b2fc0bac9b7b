/*
 * Turns the rows of a contract workbook into stored contracts. ImportContractsFromWorkbook reads
 * the sheet and the display titles, maps header cells to fields, and hands the rows to
 * ImportContractRows. There CheckRow either builds a contract or gives the message of the first
 * rule the row breaks, and a built contract goes to the store before the next row is checked. All
 * database work goes through the callbacks of ContractImportStore, so the checks themselves hold
 * no connection. Messages are escaped as they are built, before they are joined into the answer.
 */
#include "app/service/files/contract_import.h"

#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "app/service/common/workbook_import.h"
#include "common/decimal/decimal.h"
#include "framework/datetime/datetime.h"

namespace service {
namespace {

// The trimmed cells of one data row by contract field; unmapped fields read as empty.
class ImportRow {
 public:
  // Keeps references only, so the row and the column map must outlive it; ImportContractRows
  // passes a temporary that is used within one CheckRow call.
  ImportRow(const excel::Row& row, const ContractImportColumns& columns)
      : row_(row), columns_(columns) {}

  std::string Text(const std::string& field) const {
    auto it = columns_.find(field);
    // A required column missing from the sheet therefore makes its rows fail as empty. The
    // number's column is the exception: it is tested once for the whole sheet.
    if (it == columns_.end()) return "";
    return std::string(excel::TrimCell(excel::CellAt(row_, it->second)));
  }

 private:
  const excel::Row& row_;
  const ContractImportColumns& columns_;
};

// A cell read as a date of the form YYYY-MM-DD, or the zero date.
datetime::Date OptionalDate(const std::string& text) {
  auto date = datetime::Date::Parse(text);
  return date.ok() ? *date : datetime::Date();
}

// The text goes in as it is, so a caller that adds cell content must escape it first, as
// NumberTaken does. RowFailure escapes its error itself.
std::string RowMessage(int64_t row, std::string_view text) {
  return "第 " + std::to_string(row) + " 行的" + std::string(text);
}

std::string RowFailure(int64_t row, std::string_view error) {
  return "第 " + std::to_string(row) + " 行导入失败：" + HtmlEscape(error);
}

std::string NumberTaken(int64_t row, const std::string& htbh) {
  return RowMessage(row, "合同编号 " + HtmlEscape(htbh) + " 已存在！");
}

// The first failed check of the row as its message, or the contract it describes.
std::variant<std::string, model::Contract> CheckRow(const ImportRow& cells, int64_t number,
                                                    const ContractImportStore& store) {
  // Cells are read first and judged afterwards, so the order of the tests below alone decides
  // which message a row with several faults gets.
  model::Contract c;
  c.htbh = cells.Text("htbh");
  c.htmc = cells.Text("htmc");
  c.sfklx = cells.Text("sfklx");
  const std::string htje = cells.Text("htje");
  c.htzt = cells.Text("htzt");
  c.htjf = cells.Text("htjf");
  c.htyf = cells.Text("htyf");
  const std::string htlrrq = cells.Text("htlrrq");
  c.lrr = cells.Text("lrr");
  const std::string htsfgd = cells.Text("htsfgd");

  if (c.htbh.empty()) return RowMessage(number, "合同编号为空！");
  if (c.htmc.empty()) return RowMessage(number, "合同名称为空！");
  if (c.sfklx.empty()) return RowMessage(number, "收付类型为空！");
  if (c.sfklx != "收款" && c.sfklx != "付款")
    return RowMessage(number, "收付类型只能为“收款”或“付款”！");
  if (htje.empty()) return RowMessage(number, "合同金额为空！");
  auto amount = decimal::Decimal::Parse(htje);
  if (!amount.ok()) return RowMessage(number, "合同金额必须为数字！");
  c.htje = *amount;
  if (c.htzt.empty()) return RowMessage(number, "合同状态为空！");
  if (c.htjf.empty()) return RowMessage(number, "合同甲方为空！");
  if (c.htyf.empty()) return RowMessage(number, "合同乙方为空！");
  if (htlrrq.empty()) return RowMessage(number, "录入日期为空！");
  auto entered = datetime::Date::Parse(htlrrq);
  if (!entered.ok()) return RowMessage(number, "录入日期格式错误，必须为 yyyy-mm-dd 格式！");
  c.htlrrq = *entered;
  if (c.lrr.empty()) return RowMessage(number, "录入人为空！");
  // The lookup comes after the tests of the required cells, so a row that fails one of them costs
  // no query.
  auto stored = store.find_number(c.htbh);
  if (!stored.ok()) return RowFailure(number, stored.error());
  if (*stored > 0) return NumberTaken(number, c.htbh);
  if (!htsfgd.empty() && htsfgd != "是" && htsfgd != "否")
    return RowMessage(number, "合同是否归档只能为“是”或“否”！");
  // An empty cell passes the test above and counts as not archived.
  c.htsfgd = htsfgd == "是";

  // These texts are copied without a check. Each key must equal a field name of the display rows;
  // a misspelt one would read as empty and raise no error.
  for (auto [member, field] : {
           std::pair{&model::Contract::htfl, "htfl"},
           {&model::Contract::money_type, "money_type"},
           {&model::Contract::jsfs, "jsfs"},
           {&model::Contract::ssxm, "ssxm"},
           {&model::Contract::htxs, "htxs"},
           {&model::Contract::htzxfs, "htzxfs"},
           {&model::Contract::zrbm, "zrbm"},
           {&model::Contract::zrr, "zrr"},
           {&model::Contract::htbd, "htbd"},
           {&model::Contract::htjf_fzr, "htjf_fzr"},
           {&model::Contract::htyf_fzr, "htyf_fzr"},
           {&model::Contract::htzynr, "htzynr"},
           {&model::Contract::htycqk, "htycqk"},
           {&model::Contract::swhtwz, "swhtwz"},
           {&model::Contract::ywy, "ywy"},
           {&model::Contract::remarks, "remarks"},
           {&model::Contract::zdy1, "zdy1"},
           {&model::Contract::zdy2, "zdy2"},
           {&model::Contract::zdy3, "zdy3"},
           {&model::Contract::zdy4, "zdy4"},
           {&model::Contract::zdy5, "zdy5"},
           {&model::Contract::zdy6, "zdy6"},
       }) {
    c.*member = cells.Text(field);
  }
  // An unreadable optional date is no error: the contract keeps no date.
  c.htqdrq = OptionalDate(cells.Text("htqdrq"));
  c.start_date = OptionalDate(cells.Text("start_date"));
  c.end_date = OptionalDate(cells.Text("end_date"));
  return c;
}

}  // namespace

ContractImportColumns MapContractImportColumns(const excel::Row& header,
                                               const std::vector<dto::FieldShowStruct>& rows) {
  std::map<std::string, std::string> field_of_title;
  for (const auto& row : rows) field_of_title[row.f_name] = row.field_name;
  ContractImportColumns columns;
  // Later columns overwrite earlier ones: with the number's title in columns 0 and 3, htbh maps to
  // 3. Header cells with an unknown title are passed over.
  for (size_t i = 0; i < header.size(); ++i) {
    auto it = field_of_title.find(std::string(excel::TrimCell(header[i])));
    if (it != field_of_title.end()) columns[it->second] = i;
  }
  return columns;
}

ContractImportOutcome ImportContractRows(const excel::Rows& rows,
                                         const ContractImportColumns& columns,
                                         const ContractImportStore& store) {
  ContractImportOutcome outcome;
  // Row 0 is the header. The number comes from the index, so a skipped blank row still counts: if
  // rows[2] is blank, a fault in rows[3] is reported for row 4.
  for (size_t i = 1; i < rows.size(); ++i) {
    if (excel::IsBlankRow(rows[i])) continue;
    const int64_t number = static_cast<int64_t>(i) + 1;
    auto checked = CheckRow(ImportRow(rows[i], columns), number, store);
    if (auto* message = std::get_if<std::string>(&checked)) {
      outcome.errors.push_back(std::move(*message));
      continue;
    }
    const auto& contract = std::get<model::Contract>(checked);
    auto created = store.create(contract);
    if (!created.ok()) {
      outcome.errors.push_back(RowFailure(number, created.error()));
      continue;
    }
    // The number was free when CheckRow looked but was taken before the insert, so the row gets
    // the same message as a number found by the lookup.
    if (!*created) {
      outcome.errors.push_back(NumberTaken(number, contract.htbh));
      continue;
    }
    ++outcome.imported;
  }
  return outcome;
}

// An error does not mean that nothing was stored: with ten good rows and one bad one, ten
// contracts are created and the answer is the error message without the count.
common::Result<int64_t> ImportContractsFromWorkbook(const std::string& path,
                                                    const ContractImportStore& store) {
  auto rows = ReadImportRows(path);
  if (!rows.ok()) return std::move(rows).TakeError();
  // A failed read is answered as such, not as a sheet without the number's column.
  auto titles = store.read_titles();
  if (!titles.ok()) return common::MakeError(HtmlEscape(titles.error()));
  // front() needs at least the header row in a successful read.
  const ContractImportColumns columns = MapContractImportColumns(rows->front(), *titles);
  if (!columns.contains("htbh")) return common::MakeError("Excel表头中未找到“合同编号”这一列！");
  ContractImportOutcome outcome = ImportContractRows(*rows, columns, store);
  if (!outcome.errors.empty()) return common::MakeError(ImportFailureMessage(outcome.errors));
  return outcome.imported;
}

}  // namespace service
