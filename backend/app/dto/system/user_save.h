#pragma once
// The change record handed to the user create and change transactions; never read from a
// request. An absent text is not written; a present one is, even when empty.

#include <cstdint>
#include <optional>
#include <string>

#include "framework/datetime/datetime.h"

namespace dto {

struct SaveUser {
  int64_t user_id = 0;
  std::optional<std::string> user_name;
  std::optional<std::string> nick_name;
  std::optional<std::string> email;
  std::optional<std::string> phonenumber;
  std::optional<std::string> sex;
  std::optional<std::string> avatar;
  std::optional<std::string> password;  // the bcrypt hash
  std::optional<std::string> status;
  std::optional<std::string> create_by;
  std::optional<std::string> update_by;
  std::optional<std::string> remark;
  // Only the create transaction uses these two.
  std::string login_ip;
  datetime::Datetime login_date;
  // The user name that prefixes a claimed avatar file when user_name is absent (the own avatar
  // upload); never written to the row.
  std::optional<std::string> avatar_owner_name;
};

}  // namespace dto
