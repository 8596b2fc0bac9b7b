#pragma once
// One row of the operation-log workbook; the export tags give the column titles and widths.

#include <cstdint>
#include <string>

#include "app/model/system/sys_oper_log.h"
#include "framework/record/record.h"

namespace dto {

// The type is its label, the status "正常", "失败" or "未知", the time YYYY-MM-DD HH:MM:SS.
using OperLogExportFields = model::OperLogFields<std::string, std::string, std::string>;

struct OperLogExportResponse : OperLogExportFields {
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
BOOST_DESCRIBE_STRUCT(OperLogExportResponse, (OperLogExportFields), ())

}  // namespace dto
