#include "app/service/common/workbook_import.h"

namespace service {

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '"':
        out += "&#34;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string ImportFailureMessage(const std::vector<std::string>& errors) {
  std::string list;
  for (size_t i = 0; i < errors.size(); ++i) {
    if (i > 0) list += "<br/>";
    list += std::to_string(i + 1) + "、" + errors[i];
  }
  return "导入失败，共 " + std::to_string(errors.size()) + " 条数据错误：<br/>" + list;
}

common::Result<excel::Rows> ReadImportRows(const std::string& path) {
  auto book = excel::Workbook::Open(path);
  if (!book.ok()) return common::MakeError(HtmlEscape(book.error()));
  auto rows = book->ReadRows(0);
  if (!rows.ok()) return common::MakeError("读取Excel行数据失败: " + HtmlEscape(rows.error()));
  if (rows->empty()) return common::MakeError("Excel文件为空！");
  if (rows->size() == 1) return common::MakeError("Excel文件只有表头，没有数据！");
  return std::move(*rows);
}

}  // namespace service
