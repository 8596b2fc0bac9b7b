/*
 * Keeps captcha answers under prefixed, expiring Redis keys and reports a missing client as an
 * error. Verify reads through Get and refuses an empty stored text, so an unknown or expired id
 * cannot match an empty answer.
 */
#include "common/captcha/redis_store.h"

#include "common/types/redis_key.h"
#include "framework/dal/redis.h"

namespace captcha {

common::Status RedisStore::Set(const std::string& id, const std::string& answer) const {
  dal::RedisClient* redis = dal::RedisDb();
  if (redis == nullptr) return dal::RedisClosed();
  return redis->Set(types::CaptchaCodeKey() + id, answer, kAnswerLifetime);
}

common::Result<std::string> RedisStore::Get(const std::string& id, bool clear) const {
  dal::RedisClient* redis = dal::RedisDb();
  if (redis == nullptr) return dal::RedisClosed();
  std::string key = types::CaptchaCodeKey() + id;
  auto answer = clear ? redis->GetDel(key) : redis->Get(key);
  // A missing key is an ordinary outcome; other errors pass through unchanged.
  if (!answer.ok() && answer.kind() == common::ErrorKind::kNotFound) return std::string();
  return answer;
}

bool RedisStore::Verify(const std::string& id, const std::string& answer, bool clear) const {
  auto stored = Get(id, clear);
  return stored.ok() && !stored->empty() && *stored == answer;
}

}  // namespace captcha
