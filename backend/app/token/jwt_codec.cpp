/*
 * Signs sign-in claims as an HS256 token with libjwt and turns a token sent back into checked
 * claims. ParseToken and ParseTokenUuid both go through VerifiedClaims, which first looks the
 * token up in a per-thread memory. A known token has just its times checked again; an unknown one
 * runs through Verify and is remembered if it passes. A refused token is not remembered, so it
 * gets the full check when it comes again. The memory belongs to one secret and is emptied when a
 * token is kept under a different one.
 */
#include "app/token/jwt_codec.h"

#include <jwt.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/token/recent_texts.h"
#include "framework/text/base64.h"

namespace token {
namespace {

struct JwtDeleter {
  void operator()(jwt_t* jwt) const { jwt_free(jwt); }
};
using JwtPtr = std::unique_ptr<jwt_t, JwtDeleter>;

common::Error Malformed() { return common::MakeError(std::string(kTokenMalformed)); }
common::Error Invalid() { return common::MakeError(std::string(kTokenInvalid)); }

std::optional<nlohmann::json> DecodeObject(std::string_view segment) {
  // Unpadded base64url, as the compact form writes it.
  auto bytes = text::Base64UrlDecode(segment);
  if (!bytes) return std::nullopt;
  // With exceptions off, broken JSON comes back as a discarded value, so bytes from a client
  // cannot make the parser throw. A valid text such as [1] or 7 is refused as well, since the
  // claim lookups need an object.
  auto parsed = nlohmann::json::parse(*bytes, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

// A JSON null counts as absent. So "uuid":null passes this kind check and is refused later as
// invalid for being empty, while "uuid":5 makes the token malformed.
bool IsTextOrAbsent(const nlohmann::json& claims, const char* key) {
  auto it = claims.find(key);
  return it == claims.end() || it->is_null() || it->is_string();
}

bool IsNumberOrAbsent(const nlohmann::json& claims, const char* key) {
  auto it = claims.find(key);
  return it == claims.end() || it->is_null() || it->is_number();
}

std::string TextClaim(const nlohmann::json& claims, const char* key) {
  auto it = claims.find(key);
  return it != claims.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Read as double because a claim may carry a fraction: an nbf of 1000.5 is still ahead at now 1000
// and reached at 1001.
std::optional<double> NumberClaim(const nlohmann::json& claims, const char* key) {
  auto it = claims.find(key);
  if (it == claims.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// "aud" may be one text or a list of texts.
std::optional<std::vector<std::string>> Audience(const nlohmann::json& claims) {
  // A missing or null aud gives an empty list, which Verify refuses later as invalid; nullopt
  // stands for a wrong kind and makes the token malformed.
  std::vector<std::string> out;
  auto it = claims.find("aud");
  if (it == claims.end() || it->is_null()) return out;
  if (it->is_string()) return std::vector<std::string>{it->get<std::string>()};
  if (!it->is_array()) return std::nullopt;
  for (const auto& item : *it) {
    if (!item.is_string()) return std::nullopt;
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace

common::Result<std::string> SignClaims(const SysUserClaim& claims, std::string_view secret) {
  if (secret.empty()) return common::MakeError("token: empty signing key");
  nlohmann::ordered_json payload = {{"uuid", claims.uuid},
                                    {"iss", claims.issuer},
                                    {"aud", claims.audience},
                                    {"nbf", claims.not_before},
                                    {"iat", claims.issued_at}};
  jwt_t* raw = nullptr;
  if (jwt_new(&raw) != 0) return common::MakeError("token: cannot create the token");
  JwtPtr jwt(raw);
  if (jwt_set_alg(jwt.get(), JWT_ALG_HS256, reinterpret_cast<const unsigned char*>(secret.data()),
                  static_cast<int>(secret.size())) != 0)
    return common::MakeError("token: cannot set the signing key");
  if (jwt_add_grants_json(jwt.get(), payload.dump().c_str()) != 0)
    return common::MakeError("token: cannot add the claims");
  char* encoded = jwt_encode_str(jwt.get());
  if (encoded == nullptr) return common::MakeError("token: signing failed");
  std::string out(encoded);
  free(encoded);
  return out;
}

namespace {

// A token that passed every check, with the times that are checked again on each use.
struct VerifiedToken {
  SysUserClaim claims;
  std::optional<double> not_before;
  std::optional<double> expires;
  std::optional<double> issued;
};

// Every check of ParseToken, in its order.
common::Result<VerifiedToken> Verify(std::string_view token, std::string_view secret, int64_t now) {
  // In "a.b.c" first is 1 and second is 3, which gives the parts "a" and "b". Without a first dot
  // the second search is skipped, because npos + 1 would wrap to 0 and start over. A third dot is
  // refused.
  size_t first = token.find('.');
  size_t second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
    return Malformed();
  auto header = DecodeObject(token.substr(0, first));
  auto claims = DecodeObject(token.substr(first + 1, second - first - 1));
  if (!header || !claims) return Malformed();
  auto audience = Audience(*claims);
  if (!audience || !IsTextOrAbsent(*claims, "uuid") || !IsTextOrAbsent(*claims, "iss") ||
      !IsTextOrAbsent(*claims, "sub") || !IsTextOrAbsent(*claims, "jti") ||
      !IsNumberOrAbsent(*claims, "exp") || !IsNumberOrAbsent(*claims, "nbf") ||
      !IsNumberOrAbsent(*claims, "iat"))
    return Malformed();

  auto not_before = NumberClaim(*claims, "nbf");
  if (not_before && *not_before > static_cast<double>(now))
    return common::MakeError(std::string(kTokenNotValidYet));

  // Only our own algorithm: never "none", never another HMAC size, never a public-key kind whose
  // "key" an attacker could make the secret stand for.
  auto alg = header->find("alg");
  if (alg == header->end() || !alg->is_string() || alg->get<std::string>() != "HS256")
    return Invalid();
  if (secret.empty()) return Invalid();
  std::string text(token);
  jwt_t* raw = nullptr;
  int rc = jwt_decode(&raw, text.c_str(), reinterpret_cast<const unsigned char*>(secret.data()),
                      static_cast<int>(secret.size()));
  // Owned before rc is looked at, so whatever the call left in raw is released on the error return
  // too.
  JwtPtr jwt(raw);
  if (rc != 0 || !jwt || jwt_get_alg(jwt.get()) != JWT_ALG_HS256) return Invalid();

  auto expires = NumberClaim(*claims, "exp");
  // The end is exclusive: with exp 1000 the token passes at 999 and is refused at 1000. An nbf or
  // iat equal to now passes.
  if (expires && static_cast<double>(now) >= *expires) return Invalid();
  auto issued = NumberClaim(*claims, "iat");
  if (issued && *issued > static_cast<double>(now)) return Invalid();

  VerifiedToken out{{}, not_before, expires, issued};
  out.claims.audience = std::move(*audience);
  bool audience_ok = false;
  for (const auto& a : out.claims.audience) audience_ok = audience_ok || a == kAudience;
  if (!audience_ok) return Invalid();
  out.claims.uuid = TextClaim(*claims, "uuid");
  // The uuid becomes the tail of the Redis key, so tokens with an empty one would all share a
  // single record.
  if (out.claims.uuid.empty()) return Invalid();
  out.claims.issuer = TextClaim(*claims, "iss");
  out.claims.not_before = not_before ? static_cast<int64_t>(*not_before) : 0;
  out.claims.issued_at = issued ? static_cast<int64_t>(*issued) : 0;
  return out;
}

// The checks that depend on the time, for a token that passed all the others before.
common::Status CheckTimes(const VerifiedToken& token, int64_t now) {
  // Uses the comparisons and the order of Verify, so a remembered token gets the same error as it
  // would on a full check. The two places must change together.
  auto when = static_cast<double>(now);
  if (token.not_before && *token.not_before > when)
    return common::MakeError(std::string(kTokenNotValidYet));
  if (token.expires && when >= *token.expires) return Invalid();
  if (token.issued && *token.issued > when) return Invalid();
  return common::Ok();
}

// Tokens this thread verified lately, under one secret. Only a byte-for-byte equal token under
// the same secret is taken from here.
class VerifiedTokens {
 public:
  const VerifiedToken* Find(std::string_view token, std::string_view secret) const {
    return secret == secret_ ? tokens_.Find(token) : nullptr;
  }

  const VerifiedToken& Keep(std::string_view token, std::string_view secret,
                            VerifiedToken verified) {
    // The kept tokens were proved under the old secret, so they have to go before secret_ changes;
    // otherwise Find would return them under the new one.
    if (secret != secret_) {
      tokens_.Clear();
      secret_ = secret;
    }
    return tokens_.Keep(token, std::move(verified));
  }

 private:
  std::string secret_;
  RecentTexts<VerifiedToken> tokens_;
};

}  // namespace

namespace {

// The token's verified claims, valid until this thread verifies another token.
common::Result<const SysUserClaim*> VerifiedClaims(std::string_view token, std::string_view secret,
                                                   int64_t now) {
  // One memory per thread needs no lock, and no other thread can clear an entry while a view on it
  // is in use.
  thread_local VerifiedTokens recent;
  if (const VerifiedToken* known = recent.Find(token, secret)) {
    // The signature result holds for the same bytes and secret, but time moves on: a token
    // remembered before its exp must be refused once that is reached.
    RETURN_IF_ERROR(CheckTimes(*known, now));
    return &known->claims;
  }
  ASSIGN_OR_RETURN(VerifiedToken verified, Verify(token, secret, now));
  // The pointer leads into the kept entry, not to the local that was moved from. Keeping a new
  // token when 64 are held empties the map and ends it.
  return &recent.Keep(token, secret, std::move(verified)).claims;
}

}  // namespace

common::Result<SysUserClaim> ParseToken(std::string_view token, std::string_view secret,
                                        int64_t now) {
  ASSIGN_OR_RETURN(const SysUserClaim* claims, VerifiedClaims(token, secret, now));
  return *claims;
}

common::Result<std::string_view> ParseTokenUuid(std::string_view token, std::string_view secret,
                                                int64_t now) {
  ASSIGN_OR_RETURN(const SysUserClaim* claims, VerifiedClaims(token, secret, now));
  return std::string_view(claims->uuid);
}

}  // namespace token
