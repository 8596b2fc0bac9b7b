#pragma once
// One row of the user workbook (export and import template), every cell already a display text.

#include <string>

#include "app/model/system/sys_user.h"
#include "framework/record/record.h"

namespace dto {

// The times are YYYY-MM-DD HH:MM:SS, the last sign-in empty before the first.
struct UserExportResponse : model::UserKey,  // no column
                            model::UserNames,
                            model::UserSex,
                            model::UserPhone,
                            model::UserEmail,
                            model::UserStatus,
                            model::UserRemark,
                            model::UserLastLoginOf<std::string>,
                            model::UserCreateTimeOf<std::string> {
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
BOOST_DESCRIBE_STRUCT(UserExportResponse,
                      (model::UserKey, model::UserNames, model::UserSex, model::UserPhone,
                       model::UserEmail, model::UserStatus, model::UserRemark,
                       model::UserLastLoginOf<std::string>, model::UserCreateTimeOf<std::string>),
                      ())

}  // namespace dto
