#pragma once
// One user account. Never written to JSON as it is: answers use the records of dto/system, and
// the password hash never leaves the server.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace model {

// Codes of sys_user.status and sys_role.status and sys_menu.status.
inline constexpr std::string_view kStatusNormal = "0";
inline constexpr std::string_view kStatusDisabled = "1";

// The super user: passes every permission gate and cannot be deleted.
inline constexpr int64_t kSuperUserId = 1;

// The key of a user row.
struct UserKey {
  int64_t user_id = 0;
};
BOOST_DESCRIBE_STRUCT(UserKey, (), (user_id))

// The names of a user, which the sign-in record carries too.
struct UserNames {
  std::string user_name;
  std::string nick_name;
};
BOOST_DESCRIBE_STRUCT(UserNames, (), (user_name, nick_name))

// The contact fields are parts of their own: the workbook shows them in the other order.
struct UserEmail {
  std::string email;
};
BOOST_DESCRIBE_STRUCT(UserEmail, (), (email))

struct UserPhone {
  std::string phonenumber;
};
BOOST_DESCRIBE_STRUCT(UserPhone, (), (phonenumber))

struct UserSex {
  std::string sex;  // "0" male, "1" female
};
BOOST_DESCRIBE_STRUCT(UserSex, (), (sex))

// The names and contact of a user, which every user form and answer carries.
struct UserContact : UserNames, UserEmail, UserPhone, UserSex {};
BOOST_DESCRIBE_STRUCT(UserContact, (UserNames, UserEmail, UserPhone, UserSex), ())

// The parts below are what the user forms and answers carry beyond the names, each its own part
// so that every answer can keep its key order.
struct UserAvatar {
  std::string avatar;
};
BOOST_DESCRIBE_STRUCT(UserAvatar, (), (avatar))

// No JSON tag here: the forms read "password"; each answer that holds it hides it.
struct UserPassword {
  std::string password;  // bcrypt hash once stored
};
BOOST_DESCRIBE_STRUCT(UserPassword, (), (password))

// The workbook shows the times of the parts below as texts.
template <class Time = datetime::Datetime>
struct UserLastLoginOf {
  std::string login_ip;
  Time login_date{};

  BOOST_DESCRIBE_CLASS(UserLastLoginOf, (), (login_ip, login_date), (), ())
};
using UserLastLogin = UserLastLoginOf<>;

struct UserStatus {
  std::string status;  // kStatusNormal or kStatusDisabled
};
BOOST_DESCRIBE_STRUCT(UserStatus, (), (status))

struct UserRemark {
  std::string remark;
};
BOOST_DESCRIBE_STRUCT(UserRemark, (), (remark))

template <class Time = datetime::Datetime>
struct UserCreateTimeOf {
  Time create_time{};

  BOOST_DESCRIBE_CLASS(UserCreateTimeOf, (), (create_time), (), ())
};
using UserCreateTime = UserCreateTimeOf<>;

struct SysUser : UserKey,
                 UserContact,
                 UserAvatar,
                 UserPassword,
                 UserLastLogin,
                 UserStatus,
                 UserCreateTime,
                 UserRemark {
  std::string create_by;
  std::string update_by;
  datetime::Datetime update_time;

  static constexpr std::string_view TableName() { return "sys_user"; }
  static constexpr std::string_view PrimaryKey() { return "user_id"; }
  static constexpr record::FieldTag kFieldTags[] = {{.member = "password", .json = "-"}};
  // Length of login_ip in characters; the client address is cut to it.
  static constexpr size_t kLoginIpLength = 128;

  // Empty sex and status are stored as "0".
  void ApplyInsertDefaults() {
    if (sex.empty()) sex = "0";
    if (status.empty()) status = kStatusNormal;
  }
};
BOOST_DESCRIBE_STRUCT(SysUser,
                      (UserKey, UserContact, UserAvatar, UserPassword, UserLastLogin, UserStatus,
                       UserCreateTime, UserRemark),
                      (create_by, update_by, update_time))

}  // namespace model
