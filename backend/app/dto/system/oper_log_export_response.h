#pragma once
// One row of the operation-log workbook; the export tags give the column titles and widths.

#include <cstdint>
#include <string>

#include "framework/record/record.h"

namespace dto {

struct OperLogExportResponse {
  int64_t oper_id = 0;
  std::string title;
  std::string business_type;  // the label of the code
  std::string oper_name;
  std::string oper_ip;
  std::string oper_location;
  std::string status;     // "正常", "失败" or "未知"
  std::string oper_time;  // YYYY-MM-DD HH:MM:SS

  static constexpr record::FieldTag kFieldTags[] = {
      {.member = "oper_id", .header = "日志序号", .width = 14},
      {.member = "title", .header = "日志内容", .width = 30},
      {.member = "business_type", .header = "操作类型", .width = 12},
      {.member = "oper_name", .header = "操作人员", .width = 15},
      {.member = "oper_ip", .header = "操作IP", .width = 20},
      {.member = "oper_location", .header = "操作地点", .width = 15},
      {.member = "status", .header = "操作状态", .width = 12},
      {.member = "oper_time", .header = "操作时间", .width = 22},
  };
};
BOOST_DESCRIBE_STRUCT(OperLogExportResponse, (),
                      (oper_id, title, business_type, oper_name, oper_ip, oper_location, status,
                       oper_time))

}  // namespace dto
