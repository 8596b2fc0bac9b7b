#pragma once
// Sign-in tokens (HS256 JSON Web Tokens) and the sign-in records they point to in Redis.
//
// The token carries only a random sign-in id; the record under UserTokenKey() + id describes the
// user and lives token.expireTime minutes from its last write. Deleting the record signs out.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/dto/system/user_token_response.h"
#include "framework/http/context.h"
#include "platform/result.h"

namespace token {

inline constexpr const char* kIssuer = "zendry";
inline constexpr const char* kAudience = "zdcontract";

struct SysUserClaim {
  std::string uuid;
  std::string issuer;
  std::vector<std::string> audience;
  int64_t issued_at = 0;   // seconds since 1970
  int64_t not_before = 0;  // seconds since 1970

  // Signs the claims and writes the sign-in record (user plus a fresh expiry); returns the token
  // text. Nothing is stored when signing fails, and a failed write returns its error.
  common::Result<std::string> GenerateToken(const dto::UserTokenResponse& user) const;
};

// New claims with a fresh sign-in id, issue and not-before times now, issuer and audience set.
// Fails when the random source fails, so that no record is ever keyed by an empty id.
common::Result<SysUserClaim> GetClaims();

// The Redis key of the request's sign-in record, from the token header; the error says why there
// is none ("请先登录", "authorization format error", or a token error of jwt_codec.h).
common::Result<std::string> GetUserTokenKey(const http::Context& ctx);
// The same from the token header's value.
common::Result<std::string> UserTokenKeyOf(std::string_view header);
// The sign-in id (the token's "uuid" claim) in the token header's value, its signature and times
// checked, failing as UserTokenKeyOf does: a view good until this thread checks another token.
common::Result<std::string_view> SignInIdOf(std::string_view header);

// Rewrites the request's sign-in record with a new expiry; failures are ignored.
void RefreshToken(const http::Context& ctx, const dto::UserTokenResponse& user);
// The whole sign-in record of the request, read from Redis (security::GetAuthUser takes the one
// the sign-in check kept).
common::Result<dto::UserTokenResponse> GetAuthUser(const http::Context& ctx);
common::Status DeleteToken(const http::Context& ctx);

// The record as stored: JSON keys userId, userName, nickName, status, ipaddr, os, browser,
// expireTime; never the password hash.
std::string MarshalBinary(const dto::UserTokenResponse& record);
common::Result<dto::UserTokenResponse> UnmarshalBinary(std::string_view text);

}  // namespace token
