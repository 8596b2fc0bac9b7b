#pragma once
// One row of the login-log workbook; the export tags give the column titles and widths.

#include <cstdint>
#include <string>

#include "app/model/system/sys_logininfor.h"
#include "framework/record/record.h"

namespace dto {

// "status" holds "成功", "失败", or the stored value.
struct LogininforExportResponse : model::LogininforHead,
                                  model::LogininforOs,
                                  model::LogininforBrowser,
                                  model::LogininforOutcome {
  std::string login_time;  // YYYY-MM-DD HH:MM:SS

  static constexpr record::FieldTag kFieldTags[] = {
      {.member = "info_id", .header = "访问编号", .width = 14},
      {.member = "user_name", .header = "操作用户", .width = 14},
      {.member = "ipaddr", .header = "操作 IP", .width = 20},
      {.member = "login_location", .header = "操作地点", .width = 15},
      {.member = "os", .header = "操作系统", .width = 15},
      {.member = "browser", .header = "浏览器", .width = 15},
      {.member = "status", .header = "状态", .width = 12},
      {.member = "msg", .header = "描述", .width = 15},
      {.member = "login_time", .header = "访问时间", .width = 22},
  };
};
BOOST_DESCRIBE_STRUCT(LogininforExportResponse,
                      (model::LogininforHead, model::LogininforOs, model::LogininforBrowser,
                       model::LogininforOutcome),
                      (login_time))

}  // namespace dto
