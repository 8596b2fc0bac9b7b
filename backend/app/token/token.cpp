#include "app/token/token.h"

#include <chrono>
#include <ctime>
#include <string_view>
#include <vector>

#include "app/token/jwt_codec.h"
#include "app/token/recent_texts.h"
#include "common/types/redis_key.h"
#include "common/uuid/uuid.h"
#include "config/config.h"
#include "framework/dal/redis.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace token {
namespace {

constexpr std::string_view kNoToken = "请先登录";
constexpr std::string_view kBadFormat = "authorization format error";

int64_t NowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

std::chrono::minutes Lifetime() { return std::chrono::minutes(config::Data().token.expire_time); }

// Splits at every single blank, as the header format demands: two blanks in a row give an empty
// part, so "Bearer  x" or a trailing blank has three parts.
std::vector<std::string_view> SplitBlanks(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t pos = text.find(' ', start);
    if (pos == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, pos - start));
    start = pos + 1;
  }
}

// Writes the record with a fresh expiry under key.
common::Status WriteRecord(const std::string& key, dto::UserTokenResponse record) {
  // A lifetime of zero would make Redis keep the record for ever.
  if (Lifetime().count() <= 0) return common::MakeError("token.expireTime must be positive");
  dal::RedisClient* redis = dal::RedisDb();
  if (redis == nullptr) return dal::RedisClosed();
  record.expire_time = datetime::Datetime::Now().Add(Lifetime());
  return redis->Set(key, MarshalBinary(record), Lifetime());
}

}  // namespace

common::Result<SysUserClaim> GetClaims() {
  ASSIGN_OR_RETURN(std::string id, uuid::New());
  if (id.empty()) return common::MakeError("uuid: empty sign-in id");
  SysUserClaim claims;
  claims.uuid = std::move(id);
  claims.issuer = kIssuer;
  claims.audience = {kAudience};
  claims.issued_at = NowSeconds();
  claims.not_before = claims.issued_at;
  return claims;
}

common::Result<std::string> SysUserClaim::GenerateToken(const dto::UserTokenResponse& user) const {
  if (uuid.empty()) return common::MakeError("uuid: empty sign-in id");
  auto text = SignClaims(*this, config::Data().token.secret);
  if (!text.ok()) return text;
  RETURN_IF_ERROR(WriteRecord(types::UserTokenKey() + uuid, user));
  return text;
}

common::Result<std::string> GetUserTokenKey(const http::Context& ctx) {
  return UserTokenKeyOf(ctx.GetHeader(config::Data().token.header));
}

common::Result<std::string> UserTokenKeyOf(std::string_view header) {
  if (header.empty()) return common::MakeError(std::string(kNoToken));
  std::vector<std::string_view> parts = SplitBlanks(header);
  if (parts.size() != 2 || parts[0] != "Bearer") return common::MakeError(std::string(kBadFormat));
  ASSIGN_OR_RETURN(std::string uuid,
                   ParseTokenUuid(parts[1], config::Data().token.secret, NowSeconds()));
  return types::UserTokenKey() + uuid;
}

void RefreshToken(const http::Context& ctx, const dto::UserTokenResponse& user) {
  auto key = GetUserTokenKey(ctx);
  if (!key.ok()) return;
  (void)WriteRecord(*key, user);
}

common::Result<dto::UserTokenResponse> GetAuthUser(const http::Context& ctx) {
  ASSIGN_OR_RETURN(std::string key, GetUserTokenKey(ctx));
  dal::RedisClient* redis = dal::RedisDb();
  if (redis == nullptr) return dal::RedisClosed();
  ASSIGN_OR_RETURN(std::string text, redis->Get(key));
  return UnmarshalBinary(text);
}

common::Status DeleteToken(const http::Context& ctx) {
  ASSIGN_OR_RETURN(std::string key, GetUserTokenKey(ctx));
  dal::RedisClient* redis = dal::RedisDb();
  if (redis == nullptr) return dal::RedisClosed();
  RETURN_IF_ERROR(redis->Del({key}));
  return common::Ok();
}

std::string MarshalBinary(const dto::UserTokenResponse& record) {
  return record::ToJson(record).dump();
}

common::Result<dto::UserTokenResponse> UnmarshalBinary(std::string_view text) {
  // Read on every signed-in request, and the same text until the record is renewed.
  thread_local RecentTexts<dto::UserTokenResponse> recent;
  if (const dto::UserTokenResponse* known = recent.Find(text)) return *known;
  dto::UserTokenResponse record;
  RETURN_IF_ERROR(record::FromJsonText(text, record));
  return recent.Keep(text, std::move(record));
}

}  // namespace token
