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

// A value as the row holds it. The parts that a change may leave out hold their values in a
// Field: the row and its forms use Held, the change record std::optional.
template <class V>
using Held = V;

// The names of a user, which the sign-in record carries too.
template <template <class> class Field = Held>
struct UserNamesOf {
  Field<std::string> user_name;
  Field<std::string> nick_name;

  BOOST_DESCRIBE_CLASS(UserNamesOf, (), (user_name, nick_name), (), ())
};
using UserNames = UserNamesOf<>;

// The contact fields are parts of their own: the workbook shows them in the other order.
template <template <class> class Field = Held>
struct UserEmailOf {
  Field<std::string> email;

  BOOST_DESCRIBE_CLASS(UserEmailOf, (), (email), (), ())
};
using UserEmail = UserEmailOf<>;

template <template <class> class Field = Held>
struct UserPhoneOf {
  Field<std::string> phonenumber;

  BOOST_DESCRIBE_CLASS(UserPhoneOf, (), (phonenumber), (), ())
};
using UserPhone = UserPhoneOf<>;

template <template <class> class Field = Held>
struct UserSexOf {
  Field<std::string> sex;  // "0" male, "1" female

  BOOST_DESCRIBE_CLASS(UserSexOf, (), (sex), (), ())
};
using UserSex = UserSexOf<>;

// The names and contact of a user, which every user form and answer carries.
template <template <class> class Field = Held>
struct UserContactOf : UserNamesOf<Field>,
                       UserEmailOf<Field>,
                       UserPhoneOf<Field>,
                       UserSexOf<Field> {
  BOOST_DESCRIBE_CLASS(UserContactOf,
                       (UserNamesOf<Field>, UserEmailOf<Field>, UserPhoneOf<Field>,
                        UserSexOf<Field>),
                       (), (), ())
};
using UserContact = UserContactOf<>;

// The parts below are what the user forms and answers carry beyond the names, each its own part
// so that every answer can keep its key order.
template <template <class> class Field = Held>
struct UserAvatarOf {
  Field<std::string> avatar;

  BOOST_DESCRIBE_CLASS(UserAvatarOf, (), (avatar), (), ())
};
using UserAvatar = UserAvatarOf<>;

// No JSON tag here: the forms read "password"; each answer that holds it hides it.
template <template <class> class Field = Held>
struct UserPasswordOf {
  Field<std::string> password;  // bcrypt hash once stored

  BOOST_DESCRIBE_CLASS(UserPasswordOf, (), (password), (), ())
};
using UserPassword = UserPasswordOf<>;

// The workbook shows the times of the parts below as texts.
template <class Time = datetime::Datetime>
struct UserLastLoginOf {
  std::string login_ip;
  Time login_date{};

  BOOST_DESCRIBE_CLASS(UserLastLoginOf, (), (login_ip, login_date), (), ())
};
using UserLastLogin = UserLastLoginOf<>;

template <template <class> class Field = Held>
struct UserStatusOf {
  Field<std::string> status;  // kStatusNormal or kStatusDisabled

  BOOST_DESCRIBE_CLASS(UserStatusOf, (), (status), (), ())
};
using UserStatus = UserStatusOf<>;

template <template <class> class Field = Held>
struct UserRemarkOf {
  Field<std::string> remark;

  BOOST_DESCRIBE_CLASS(UserRemarkOf, (), (remark), (), ())
};
using UserRemark = UserRemarkOf<>;

// Who created the row and who changed it last.
template <template <class> class Field = Held>
struct UserAuthorsOf {
  Field<std::string> create_by;
  Field<std::string> update_by;

  BOOST_DESCRIBE_CLASS(UserAuthorsOf, (), (create_by, update_by), (), ())
};
using UserAuthors = UserAuthorsOf<>;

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
                 UserRemark,
                 UserAuthors {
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
                       UserCreateTime, UserRemark, UserAuthors),
                      (update_time))

}  // namespace model
