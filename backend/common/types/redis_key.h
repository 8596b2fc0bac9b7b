#pragma once
// Prefixes of the system's Redis keys, built once from zdsoft.name; callers append an id.

#include <string>

#include "config/config.h"

namespace types {

// Builds the prefixes; start-up calls it right after loading the configuration, before any
// other thread exists. Nothing is trimmed or checked: an empty name gives prefixes that begin
// with ":".
void InitRedisKeys(const config::Config& config);

// "<name>:captcha:code:" followed by the captcha id.
const std::string& CaptchaCodeKey();
// "<name>:login:password:error:" followed by the user name.
const std::string& LoginPasswordErrorKey();
// "<name>:user:token:" followed by the sign-in id.
const std::string& UserTokenKey();

}  // namespace types
