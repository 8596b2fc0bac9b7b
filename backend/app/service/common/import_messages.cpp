#include "app/service/common/import_messages.h"

namespace service {

std::string ImportRowMessage(int64_t row, std::string_view text) {
  return "第 " + std::to_string(row) + " 行的" + std::string(text);
}

std::string ImportFailureMessage(const std::vector<std::string>& errors) {
  std::string list;
  for (size_t i = 0; i < errors.size(); ++i) {
    if (i > 0) list += "<br/>";
    list += std::to_string(i + 1) + "、" + errors[i];
  }
  return "导入失败，共 " + std::to_string(errors.size()) + " 条数据错误：<br/>" + list;
}

}  // namespace service
