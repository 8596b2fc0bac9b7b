/*
 * Reads the first column of a workbook's first sheet into a list of names, or into one message
 * that explains the refusal. The header is checked first, then each data row, and row errors are
 * gathered so that the user sees them together. The result is all or nothing: a single bad row
 * withholds every name.
 */
#include "app/service/baseset/flat_list_import.h"

#include <cstdint>
#include <map>

#include "common/utils/string_utils.h"

namespace service {
namespace {

std::string RowError(int64_t row, const std::string& text) {
  return "第 " + std::to_string(row) + " 行的" + text;
}

// The count is also the number of bad rows, because each row adds at most one error before the
// loop moves on.
std::string FailureMessage(const std::vector<std::string>& errors) {
  return "导入失败，共 " + std::to_string(errors.size()) + " 条数据错误，错误如下：<br/>" +
         utils::JoinNumbered(errors, "错误：", "<br/>");
}

}  // namespace

common::Result<std::vector<std::string>> CheckFlatListRows(const excel::Rows& rows,
                                                           std::string_view label,
                                                           const NameTaken& taken) {
  std::vector<std::string> names;
  std::vector<std::string> errors;
  std::map<std::string, int64_t> first_row_of;  // name -> the sheet row that gave it first
  for (size_t i = 1; i < rows.size(); ++i) {
    // Index 0 is the header and sheets count from 1, so index 1 is reported as row 2.
    const int64_t number = static_cast<int64_t>(i) + 1;
    const std::string& name = excel::CellAt(rows[i], 0);
    // Trimming serves the blank test only; the name is compared and returned as typed, so "A" and
    // "A " count as different names.
    if (excel::TrimCell(name).empty()) {
      errors.push_back(RowError(number, " " + std::string(label) + " 列数据为空！"));
      continue;
    }
    auto stored = taken(name);
    // A failed lookup ends the check at once and drops the row errors gathered so far.
    if (!stored.ok()) return common::MakeError("导入失败：" + utils::HtmlEscape(stored.error()));
    if (*stored) {
      errors.push_back(
          RowError(number, std::string(label) + " " + utils::HtmlEscape(name) + " 已存在"));
      continue;
    }
    // Two rows with one name would store what the add refuses.
    auto [earlier, fresh] = first_row_of.emplace(name, number);
    // emplace keeps the first row number: if rows 2, 5 and 7 share a name, rows 5 and 7 both point
    // to row 2.
    if (!fresh) {
      errors.push_back(RowError(number, std::string(label) + " " + utils::HtmlEscape(name) +
                                            " 与第 " + std::to_string(earlier->second) +
                                            " 行重复"));
      continue;
    }
    names.push_back(name);
  }
  if (!errors.empty()) return common::MakeError(FailureMessage(errors));
  return names;
}

common::Result<std::vector<std::string>> ReadFlatListImport(const std::string& path,
                                                            std::string_view label,
                                                            const NameTaken& taken) {
  auto book = excel::Workbook::Open(path);
  if (!book.ok()) return common::MakeError(utils::HtmlEscape(book.error()));
  auto rows = book->ReadRows(0);
  if (!rows.ok()) return common::MakeError("读取Excel表头失败: " + utils::HtmlEscape(rows.error()));
  const std::string header = rows->empty() ? std::string() : excel::CellAt(rows->front(), 0);
  if (excel::TrimCell(header).empty()) return common::MakeError("读取的Excel表头为空！请检查。");
  // The comparison is exact, so a header with a stray space passes the blank test above but is
  // refused here.
  if (header != label) {
    return common::MakeError("Excel表头不正确，期望第一列的表头名称为 " + std::string(label) +
                             "，而实际为 " + utils::HtmlEscape(header) + "，请修改成期望的名称。");
  }
  if (rows->size() < 2) return common::MakeError("导入的Excel数据不能为空！请检查。");
  return CheckFlatListRows(*rows, label, taken);
}

}  // namespace service
