/*
 * Opens a workbook and reads sheet index 0, with the first failure ending the work and becoming
 * the message.
 */
#include "app/service/common/workbook_import.h"

namespace service {

common::Result<excel::Rows> ReadImportRows(const std::string& path) {
  auto book = excel::Workbook::Open(path);
  if (!book.ok()) return common::MakeError(HtmlEscape(book.error()));
  auto rows = book->ReadRows(0);
  if (!rows.ok()) return common::MakeError("读取Excel行数据失败: " + HtmlEscape(rows.error()));
  if (rows->empty()) return common::MakeError("Excel文件为空！");
  // The first row is the header, so data needs two.
  if (rows->size() == 1) return common::MakeError("Excel文件只有表头，没有数据！");
  return std::move(*rows);
}

}  // namespace service
