/*
 * Ties a signed token to a sign-in record in Redis. GetClaims makes a random id, and GenerateToken
 * signs it and stores the user's record under a key that ends in that id. Later requests go the
 * other way: the header gives the token, the checked token gives the id, and the id gives the key
 * to read, rewrite or delete the record. Tokens signed here have no exp claim, so how long a
 * sign-in lasts rests on the expiry of that record.
 */
#include "app/token/token.h"

#include <chrono>
#include <ctime>
#include <optional>
#include <string_view>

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

// The token of a "Bearer <token>" header: exactly two words split by one blank, so "Bearer  x"
// or a trailing blank has none.
std::optional<std::string_view> BearerToken(std::string_view header) {
  // The scheme is case-sensitive. "Bearer " alone yields an empty token, which the check for three
  // parts then refuses as malformed.
  constexpr std::string_view kScheme = "Bearer ";
  if (!header.starts_with(kScheme)) return std::nullopt;
  std::string_view token = header.substr(kScheme.size());
  if (token.find(' ') != std::string_view::npos) return std::nullopt;
  return token;
}

// Writes the record with a fresh expiry under key.
common::Status WriteRecord(const std::string& key, dto::UserTokenResponse record) {
  // A lifetime of zero would make Redis keep the record for ever.
  if (Lifetime().count() <= 0) return common::MakeError("token.expireTime must be positive");
  dal::RedisClient* redis = dal::RedisDb();
  if (redis == nullptr) return dal::RedisClosed();
  // The same lifetime goes into the record and to Redis, so the stored time and the end of the key
  // agree.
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
  // Signing comes first, so a failure there leaves no record behind that no token points to.
  auto text = SignClaims(*this, config::Data().token.secret);
  if (!text.ok()) return text;
  RETURN_IF_ERROR(WriteRecord(types::UserTokenKey() + uuid, user));
  return text;
}

common::Result<std::string> GetUserTokenKey(const http::Context& ctx) {
  return UserTokenKeyOf(ctx.GetHeader(config::Data().token.header));
}

common::Result<std::string_view> SignInIdOf(std::string_view header) {
  if (header.empty()) return common::MakeError(std::string(kNoToken));
  std::optional<std::string_view> token = BearerToken(header);
  if (!token) return common::MakeError(std::string(kBadFormat));
  return ParseTokenUuid(*token, config::Data().token.secret, NowSeconds());
}

common::Result<std::string> UserTokenKeyOf(std::string_view header) {
  // The id is a view into this thread's token memory, so it is copied into the key before another
  // token is checked.
  ASSIGN_OR_RETURN(std::string_view uuid, SignInIdOf(header));
  std::string key = types::UserTokenKey();
  key.append(uuid);
  return key;
}

// Replaces the whole record with user, not just its expiry, so the caller has to pass complete
// data.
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
  // The token itself can still pass its checks afterwards; it is the missing record that ends the
  // sign-in.
  RETURN_IF_ERROR(redis->Del({key}));
  return common::Ok();
}

std::string MarshalBinary(const dto::UserTokenResponse& record) {
  return record::ToJson(record).dump();
}

common::Result<dto::UserTokenResponse> UnmarshalBinary(std::string_view text) {
  // Read on every signed-in request, and the same text until the record is renewed.
  thread_local RecentTexts<dto::UserTokenResponse> recent;
  // The match is on the full text, so a record rewritten with a new expire_time is parsed afresh.
  // A copy is returned, since the entry goes when the memory is emptied.
  if (const dto::UserTokenResponse* known = recent.Find(text)) return *known;
  dto::UserTokenResponse record;
  RETURN_IF_ERROR(record::FromJsonText(text, record));
  return recent.Keep(text, std::move(record));
}

}  // namespace token
