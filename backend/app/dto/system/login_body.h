#pragma once
// The sign-in body.

#include <string>

#include "framework/record/record.h"

namespace dto {

struct LoginRequest {
  std::string username;
  std::string password;
  std::string code;  // the captcha answer
  std::string uuid;  // the captcha id
};
BOOST_DESCRIBE_STRUCT(LoginRequest, (), (username, password, code, uuid))

}  // namespace dto
