#pragma once
// One row of the role workbook; the export tags give the column titles and widths.

#include <cstdint>
#include <string>

#include "framework/record/record.h"

namespace dto {

struct RoleExportResponse {
  int64_t role_id = 0;
  std::string role_name;
  int64_t role_sort = 0;
  std::string status;  // "正常", "停用" or "未知"
  std::string remark;
  std::string create_time;  // YYYY-MM-DD HH:MM:SS

  static constexpr record::FieldTag kFieldTags[] = {
      {.member = "role_id", .header = "角色编号", .width = 10},
      {.member = "role_name", .header = "角色名称", .width = 15},
      {.member = "role_sort", .header = "显示顺序", .width = 12},
      {.member = "status", .header = "角色状态", .width = 14},
      {.member = "remark", .header = "备注信息", .width = 32},
      {.member = "create_time", .header = "创建时间", .width = 22},
  };
};
BOOST_DESCRIBE_STRUCT(RoleExportResponse, (),
                      (role_id, role_name, role_sort, status, remark, create_time))

}  // namespace dto
