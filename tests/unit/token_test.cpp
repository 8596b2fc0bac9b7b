/*
 * Checks signing and parsing of tokens and decoding of sign-in records. Most tokens are built here
 * with libjwt or joined by hand, so the parser is tested against input that its own signer did not
 * make. Tests take a payload that is accepted as it stands, change one claim or one part of the
 * token, sign or join it, and compare the parser's answer. The current time is an argument of the
 * parser, so a test moves the clock by passing another number.
 */
#include <gtest/gtest.h>
#include <jwt.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "app/token/jwt_codec.h"
#include "app/token/token.h"

namespace {

constexpr const char* kSecret = "test-secret";
// Fixed clock in seconds. The payloads use it as both nbf and iat, so a token parsed at exactly
// this instant is at the edge of being valid and must pass.
constexpr int64_t kNow = 1700000000;

// Base64url without "=" padding, as the parts of a JWT need. Bytes are shifted into bits and taken
// out six at a time from the top. High bits already used stay in the variable, but the mask with
// 63 drops them.
std::string Base64Url(const std::string& bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (unsigned char c : bytes) {
    bits = (bits << 8) | c;
    count += 8;
    while (count >= 6) {
      count -= 6;
      out += kAlphabet[(bits >> count) & 63];
    }
  }
  // Two or four bits can be left over; they are moved to the top of a last six-bit group and
  // filled with zeros. For "x" (0x78) the loop emits 30, "e", and the remaining 00 becomes 0, "A",
  // giving "eA".
  if (count > 0) out += kAlphabet[(bits << (6 - count)) & 63];
  return out;
}

// A token signed by libjwt with any algorithm and payload.
std::string Sign(jwt_alg_t alg, const nlohmann::json& payload, const std::string& key) {
  jwt_t* jwt = nullptr;
  // EXPECT is used because gtest's ASSERT macros return without a value, which a function
  // returning a string cannot do.
  EXPECT_EQ(jwt_new(&jwt), 0);
  EXPECT_EQ(jwt_set_alg(jwt, alg, reinterpret_cast<const unsigned char*>(key.data()),
                        static_cast<int>(key.size())),
            0);
  EXPECT_EQ(jwt_add_grants_json(jwt, payload.dump().c_str()), 0);
  // The text is allocated by libjwt and belongs to the caller, so it is copied into a std::string
  // before free. A failed encoding gives null and becomes an empty string here.
  char* text = jwt_encode_str(jwt);
  std::string out = text ? text : "";
  free(text);
  jwt_free(jwt);
  return out;
}

// The baseline that must be accepted: aud is an array of one, and there is no exp, so a test about
// expiry has to add it.
nlohmann::json GoodPayload() {
  return {{"uuid", "0b6c0f3e-5a43-4d6b-9b8f-2f4f9d7f3c11"},
          {"iss", "zendry"},
          {"aud", {"zdcontract"}},
          {"nbf", kNow},
          {"iat", kNow}};
}

TEST(Token, SignedClaimsVerify) {
  token::SysUserClaim claims{"abc-uuid", token::kIssuer, {token::kAudience}, kNow, kNow};
  auto text = token::SignClaims(claims, kSecret);
  ASSERT_TRUE(text.ok()) << text.error();
  auto header = text->substr(0, text->find('.'));
  // The header is compared as encoded text, so the order of its keys and the lack of spaces count
  // too, not just its values.
  EXPECT_EQ(header, Base64Url(R"({"alg":"HS256","typ":"JWT"})"));

  auto parsed = token::ParseToken(*text, kSecret, kNow);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->uuid, "abc-uuid");
  EXPECT_EQ(parsed->issuer, "zendry");
  EXPECT_EQ(parsed->audience, std::vector<std::string>{"zdcontract"});
  EXPECT_EQ(parsed->issued_at, kNow);
  EXPECT_EQ(parsed->not_before, kNow);
  // A token never expires by itself: months later it still verifies.
  EXPECT_TRUE(token::ParseToken(*text, kSecret, kNow + 200LL * 24 * 3600).ok());
}

TEST(Token, RefusedTokensGiveTheirMessage) {
  nlohmann::json good = GoodPayload();
  nlohmann::json future = good;
  future["nbf"] = kNow + 60;
  nlohmann::json expired = good;
  // One second in the past. Unlike a future nbf, which has a message of its own, an expired token
  // gets the general invalid message.
  expired["exp"] = kNow - 1;
  nlohmann::json issued_later = good;
  issued_later["iat"] = kNow + 60;
  nlohmann::json foreign_audience = good;
  foreign_audience["aud"] = {"other"};
  nlohmann::json no_audience = good;
  no_audience.erase("aud");
  nlohmann::json no_uuid = good;
  no_uuid.erase("uuid");
  nlohmann::json uuid_number = good;
  // Present but of the wrong type. This must give the malformed message, while the missing uuid
  // above gives the invalid one.
  uuid_number["uuid"] = 7;
  nlohmann::json nbf_text = good;
  nbf_text["nbf"] = "soon";

  std::string header_none = Base64Url(R"({"alg":"none","typ":"JWT"})");
  std::string body = Base64Url(good.dump());
  std::string signed_good = Sign(JWT_ALG_HS256, good, kSecret);
  // The signature of one payload under another payload.
  nlohmann::json other_user = good;
  other_user["uuid"] = "someone-else";
  // Header and signature come from the good token and only the middle part is swapped. The first
  // substr keeps the first dot and the last one starts at the second dot, so the result still has
  // three parts.
  std::string tampered = signed_good.substr(0, signed_good.find('.') + 1) +
                         Base64Url(other_user.dump()) + signed_good.substr(signed_good.rfind('.'));

  struct Case {
    const char* name;
    std::string token;
    std::string_view message;
  };
  // The message tells which stage refused the token. Parts that cannot be decoded, or claims of
  // the wrong type, are malformed; a readable token with a wrong key, algorithm or claim is
  // invalid. The last two rows have no valid signature either, yet expect malformed, so decoding
  // problems must be reported ahead of signature problems.
  const Case cases[] = {
      {"other key", Sign(JWT_ALG_HS256, good, "another-secret"), token::kTokenInvalid},
      {"alg none", header_none + "." + body + ".", token::kTokenInvalid},
      {"alg none with signature", header_none + "." + body + "." + Base64Url("x"),
       token::kTokenInvalid},
      {"HS384", Sign(JWT_ALG_HS384, good, kSecret), token::kTokenInvalid},
      {"HS512", Sign(JWT_ALG_HS512, good, kSecret), token::kTokenInvalid},
      {"tampered payload", tampered, token::kTokenInvalid},
      {"not yet valid", Sign(JWT_ALG_HS256, future, kSecret), token::kTokenNotValidYet},
      {"expired", Sign(JWT_ALG_HS256, expired, kSecret), token::kTokenInvalid},
      {"issued in the future", Sign(JWT_ALG_HS256, issued_later, kSecret), token::kTokenInvalid},
      {"foreign audience", Sign(JWT_ALG_HS256, foreign_audience, kSecret), token::kTokenInvalid},
      {"no audience", Sign(JWT_ALG_HS256, no_audience, kSecret), token::kTokenInvalid},
      {"no uuid", Sign(JWT_ALG_HS256, no_uuid, kSecret), token::kTokenInvalid},
      {"uuid not a text", Sign(JWT_ALG_HS256, uuid_number, kSecret), token::kTokenMalformed},
      {"nbf not a number", Sign(JWT_ALG_HS256, nbf_text, kSecret), token::kTokenMalformed},
      {"empty", "", token::kTokenMalformed},
      {"two parts", "abc.def", token::kTokenMalformed},
      {"four parts", signed_good + ".x", token::kTokenMalformed},
      {"not base64url", "a*b.c.d", token::kTokenMalformed},
      {"header not an object", Base64Url("[1]") + "." + body + ".sig", token::kTokenMalformed},
      {"payload not JSON", header_none + "." + Base64Url("{nope") + ".sig", token::kTokenMalformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = token::ParseToken(c.token, kSecret, kNow);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error(), c.message);
  }
}

TEST(Token, AudienceAsOneTextIsAccepted) {
  nlohmann::json payload = GoodPayload();
  payload["aud"] = "zdcontract";
  EXPECT_TRUE(token::ParseToken(Sign(JWT_ALG_HS256, payload, kSecret), kSecret, kNow).ok());
  // The expected audience stands second, so looking at the first entry alone would fail.
  payload["aud"] = {"first", "zdcontract"};
  EXPECT_TRUE(token::ParseToken(Sign(JWT_ALG_HS256, payload, kSecret), kSecret, kNow).ok());
}

// A token seen before is remembered as verified; its times and the secret still count each time.
TEST(Token, AVerifiedTokenIsCheckedAgainOnEachUse) {
  // All rows parse the same text, and their order matters: the first makes the token known, the
  // later ones meet it again. With exp at kNow + 100 it passes at kNow + 99 and is refused at kNow
  // + 100, so the exp second itself is already too late. The last row shows that refusals in
  // between do not spoil the token for its right secret.
  nlohmann::json payload = GoodPayload();
  payload["exp"] = kNow + 100;
  std::string text = Sign(JWT_ALG_HS256, payload, kSecret);
  struct Case {
    const char* name;
    std::string secret;
    int64_t now;
    std::string_view error;  // empty: accepted
  } cases[] = {
      {"first use", kSecret, kNow, ""},
      {"again", kSecret, kNow + 99, ""},
      {"expired since", kSecret, kNow + 100, token::kTokenInvalid},
      {"before its nbf", kSecret, kNow - 1, token::kTokenNotValidYet},
      {"under another secret", "another-secret", kNow, token::kTokenInvalid},
      {"empty secret", "", kNow, token::kTokenInvalid},
      {"the first secret again", kSecret, kNow, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = token::ParseToken(text, c.secret, c.now);
    if (c.error.empty()) {
      ASSERT_TRUE(parsed.ok()) << parsed.error();
      EXPECT_EQ(parsed->uuid, payload["uuid"].get<std::string>());
    } else {
      ASSERT_FALSE(parsed.ok());
      EXPECT_EQ(parsed.error(), c.error);
    }
  }
}

TEST(Token, EmptySecretNeitherSignsNorVerifies) {
  token::SysUserClaim claims{"u", token::kIssuer, {token::kAudience}, kNow, kNow};
  EXPECT_FALSE(token::SignClaims(claims, "").ok());
  auto text = token::SignClaims(claims, kSecret);
  // The next line dereferences the result, so a failed signing has to end the test here.
  ASSERT_TRUE(text.ok());
  EXPECT_FALSE(token::ParseToken(*text, "", kNow).ok());
}

// A sign-in record read before is remembered by its text: each text still reads as itself, and a
// text that is no record is refused however often it comes.
TEST(Token, SignInRecordsReadAgainFollowTheirText) {
  // Both records have the same user id and name and differ only in the address. A memory keyed by
  // user instead of by the whole text would return the wrong address on the second read.
  const std::string first = R"({"userId":7,"userName":"first","ipaddr":"10.0.0.1"})";
  const std::string renewed = R"({"userId":7,"userName":"first","ipaddr":"10.0.0.2"})";
  for (const auto& [text, ipaddr] : {std::pair{first, "10.0.0.1"}, std::pair{renewed, "10.0.0.2"},
                                     std::pair{first, "10.0.0.1"}}) {
    auto record = token::UnmarshalBinary(text);
    ASSERT_TRUE(record.ok()) << record.error();
    EXPECT_EQ(record->user_id, 7);
    EXPECT_EQ(record->user_name, "first");
    EXPECT_EQ(record->ipaddr, ipaddr);
  }
  // userId is a text where a number is needed. The second round catches a failure that was
  // remembered and then handed out as a record.
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(token::UnmarshalBinary(R"({"userId":"x"})").ok());
}

}  // namespace
