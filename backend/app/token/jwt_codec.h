#pragma once
// The compact HS256 form of the sign-in claims: signing, and the checks of a token sent back.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/token/token.h"
#include "platform/result.h"

namespace token {

// Error texts of a refused token; they are logged, never sent to the client.
inline constexpr std::string_view kTokenMalformed = "token格式错误";
inline constexpr std::string_view kTokenNotValidYet = "token未生效";
inline constexpr std::string_view kTokenInvalid = "token校验失败";

// Header {"alg":"HS256","typ":"JWT"}; payload uuid, iss, aud, nbf, iat; HMAC-SHA256 over the
// bytes of secret.
common::Result<std::string> SignClaims(const SysUserClaim& claims, std::string_view secret);

// Checks, in this order of the error reported: three base64url parts whose first two are JSON
// objects with claims of the right kinds (else kTokenMalformed); "nbf" not after now (else
// kTokenNotValidYet); header alg exactly "HS256", signature valid under secret, "exp" (when
// present) not reached, "iat" not after now, "aud" holding kAudience and a non-empty "uuid"
// (else kTokenInvalid). The issuer is not compared. now is seconds since 1970.
common::Result<SysUserClaim> ParseToken(std::string_view token, std::string_view secret,
                                        int64_t now);
// The "uuid" claim of a token that ParseToken accepts, without a copy of any claim: a view on
// this thread's memory of verified tokens, good until the thread checks another token.
common::Result<std::string_view> ParseTokenUuid(std::string_view token, std::string_view secret,
                                                int64_t now);

}  // namespace token
