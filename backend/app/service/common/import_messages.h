#pragma once
// The answer texts shared by the workbook imports. The client shows them as HTML, so every text
// taken from a cell or an error goes through utils::HtmlEscape before it joins one.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace service {

// "第 <row> 行的" + text: one row's error, row as numbered in the sheet.
std::string ImportRowMessage(int64_t row, std::string_view text);

// "导入失败，共 n 条数据错误：<br/>1、...<br/>2、...": the errors numbered from 1 in order.
std::string ImportFailureMessage(const std::vector<std::string>& errors);

}  // namespace service
