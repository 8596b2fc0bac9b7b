/*
 * Keeps the Redis key prefixes in one function-local static, which InitRedisKeys overwrites
 * without a lock and the getters expose by reference.
 */
#include "common/types/redis_key.h"

namespace types {
namespace {

// These defaults equal what an empty name would produce, and apply until InitRedisKeys runs.
struct RedisKeys {
  std::string captcha_code = ":captcha:code:";
  std::string login_password_error = ":login:password:error:";
  std::string user_token = ":user:token:";
};

RedisKeys& Keys() {
  static RedisKeys keys;
  return keys;
}

}  // namespace

void InitRedisKeys(const config::Config& config) {
  const std::string& name = config.zdsoft.name;
  RedisKeys& keys = Keys();
  keys.captcha_code = name + ":captcha:code:";
  keys.login_password_error = name + ":login:password:error:";
  keys.user_token = name + ":user:token:";
}

const std::string& CaptchaCodeKey() { return Keys().captcha_code; }
const std::string& LoginPasswordErrorKey() { return Keys().login_password_error; }
const std::string& UserTokenKey() { return Keys().user_token; }

}  // namespace types
