#include "common/captcha/redis_store.h"

#include "common/types/redis_key.h"
#include "framework/dal/redis.h"

namespace captcha {

common::Status RedisStore::Set(const std::string& id, const std::string& answer) const {
  dal::RedisClient* redis = dal::RedisDb();
  if (redis == nullptr) return common::MakeError("redis: client is closed");
  return redis->Set(types::CaptchaCodeKey() + id, answer, kAnswerLifetime);
}

std::string RedisStore::Get(const std::string& id, bool clear) const {
  dal::RedisClient* redis = dal::RedisDb();
  if (redis == nullptr) return "";
  std::string key = types::CaptchaCodeKey() + id;
  auto answer = clear ? redis->GetDel(key) : redis->Get(key);
  return answer.ok() ? std::move(*answer) : std::string();
}

bool RedisStore::Verify(const std::string& id, const std::string& answer, bool clear) const {
  std::string stored = Get(id, clear);
  return !stored.empty() && stored == answer;
}

}  // namespace captcha
