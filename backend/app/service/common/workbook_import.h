#pragma once
// What the workbook imports share: reading the first sheet of the stored upload with its
// refusals, and the answer texts. The web client shows an import's message as markup, so every
// text taken from a cell or from an error joins a message escaped.

#include <string>
#include <string_view>
#include <vector>

#include "app/service/common/import_messages.h"
#include "common/excel/workbook_reader.h"
#include "common/utils/string_utils.h"
#include "platform/result.h"

namespace service {

using utils::HtmlEscape;

// The rows of the workbook's first sheet, header first. Refused, with the answer's message:
// a workbook that does not open (the reader's text), rows that do not read ("读取Excel行数据失败:
// " and the text), no rows ("Excel文件为空！") and a header alone
// ("Excel文件只有表头，没有数据！").
common::Result<excel::Rows> ReadImportRows(const std::string& path);

}  // namespace service
