#pragma once
// What the workbook imports share: reading the first sheet of the stored upload with its
// refusals, and the answer texts. The web client shows an import's message as markup, so every
// text taken from a cell or from an error joins a message escaped.

#include <string>
#include <string_view>
#include <vector>

#include "common/excel/workbook_reader.h"
#include "common/result.h"

namespace service {

// "&", "<", ">", "'" and '"' as character references.
std::string HtmlEscape(std::string_view text);

// "导入失败，共 n 条数据错误：<br/>1、...<br/>2、..." over messages already escaped.
std::string ImportFailureMessage(const std::vector<std::string>& errors);

// The rows of the workbook's first sheet, header first. Refused, with the answer's message:
// a workbook that does not open (the reader's text), rows that do not read ("读取Excel行数据失败:
// " and the text), no rows ("Excel文件为空！") and a header alone
// ("Excel文件只有表头，没有数据！").
common::Result<excel::Rows> ReadImportRows(const std::string& path);

}  // namespace service
