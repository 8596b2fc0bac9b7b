#pragma once
// One row of the user workbook (export and import template), every cell already a display text.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/record/record.h"

namespace dto {

struct UserExportResponse {
  int64_t user_id = 0;  // no column
  std::string user_name;
  std::string nick_name;
  std::string sex;
  std::string phonenumber;
  std::string email;
  std::string status;
  std::string remark;
  std::string login_ip;
  std::string login_date;
  std::string create_time;

  static constexpr record::FieldTag kFieldTags[] = {
      {.member = "user_name", .header = "用户账号", .width = 15},
      {.member = "nick_name", .header = "用户昵称", .width = 15},
      {.member = "sex", .header = "性别", .width = 10},
      {.member = "phonenumber", .header = "手机号码", .width = 18},
      {.member = "email", .header = "用户邮箱", .width = 25},
      {.member = "status", .header = "账号状态", .width = 14},
      {.member = "remark", .header = "备注", .width = 32},
      {.member = "login_ip", .header = "最后登录IP", .width = 20},
      {.member = "login_date", .header = "最后登录时间", .width = 22},
      {.member = "create_time", .header = "创建时间", .width = 22},
  };
};
BOOST_DESCRIBE_STRUCT(UserExportResponse, (),
                      (user_id, user_name, nick_name, sex, phonenumber, email, status, remark,
                       login_ip, login_date, create_time))

}  // namespace dto
