/*
 * Composes import error texts; ImportRowMessage inserts its text as it is, so cell content has to
 * be escaped before the call.
 */
#include "app/service/common/import_messages.h"

#include "common/utils/string_utils.h"

namespace service {

std::string ImportRowMessage(int64_t row, std::string_view text) {
  return "第 " + std::to_string(row) + " 行的" + std::string(text);
}

std::string ImportFailureMessage(const std::vector<std::string>& errors) {
  return "导入失败，共 " + std::to_string(errors.size()) + " 条数据错误：<br/>" +
         utils::JoinNumbered(errors, "", "<br/>");
}

}  // namespace service
