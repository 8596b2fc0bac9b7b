#pragma once
// One row of the login-log workbook; the export tags give the column titles and widths.

#include <cstdint>
#include <string>

#include "framework/record/record.h"

namespace dto {

struct LogininforExportResponse {
  int64_t info_id = 0;
  std::string user_name;
  std::string ipaddr;
  std::string login_location;
  std::string os;
  std::string browser;
  std::string status;  // "成功", "失败", or the stored value
  std::string msg;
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
BOOST_DESCRIBE_STRUCT(LogininforExportResponse, (),
                      (info_id, user_name, ipaddr, login_location, os, browser, status, msg,
                       login_time))

}  // namespace dto
