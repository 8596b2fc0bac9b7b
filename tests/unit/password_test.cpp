/*
 * Checks hashing and verifying of passwords with bcrypt. Most tests make a real hash with
 * HashPassword, then change the password or the stored text and see whether ComparePassword still
 * accepts it. The refusals cover input bcrypt itself would cut silently, and stored text of
 * another or damaged format.
 */
#include "common/password/password.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Password, HashIsBcrypt2aCost10AndVerifies) {
  auto hash = password::HashPassword("s3cret");
  ASSERT_TRUE(hash.ok()) << hash.error();
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  EXPECT_EQ(hash->rfind("$2a$10$", 0), 0u) << *hash;
  EXPECT_EQ(hash->size(), 60u);
  EXPECT_TRUE(password::ComparePassword(*hash, "s3cret"));
  EXPECT_FALSE(password::ComparePassword(*hash, "s3cret "));
  EXPECT_FALSE(password::ComparePassword(*hash, ""));
}

TEST(Password, EverySaltIsFresh) {
  auto a = password::HashPassword("same");
  auto b = password::HashPassword("same");
  ASSERT_TRUE(a.ok() && b.ok());
  // Equal hashes would mean the salt was reused, since the password is the same.
  EXPECT_NE(*a, *b);
}

TEST(Password, SeventyTwoBytesIsTheLimit) {
  std::string at_limit(72, 'x');
  auto hash = password::HashPassword(at_limit);
  ASSERT_TRUE(hash.ok()) << hash.error();
  EXPECT_TRUE(password::ComparePassword(*hash, at_limit));
  // bcrypt would ignore the 73rd byte; the longer password must not pass for the shorter one.
  EXPECT_FALSE(password::ComparePassword(*hash, at_limit + "y"));

  auto too_long = password::HashPassword(std::string(73, 'x'));
  ASSERT_FALSE(too_long.ok());
  EXPECT_EQ(too_long.error(), "bcrypt: password length exceeds 72 bytes");
}

TEST(Password, NulByteIsRefused) {
  // The explicit length keeps the NUL and what follows; without it the string would end at "ab"
  // and match the hash made below.
  std::string with_nul("ab\0cd", 5);
  EXPECT_FALSE(password::HashPassword(with_nul).ok());
  auto hash = password::HashPassword("ab");
  ASSERT_TRUE(hash.ok());
  EXPECT_FALSE(password::ComparePassword(*hash, with_nul));
}

TEST(Password, StoredTextThatIsNoBcryptHashNeverVerifies) {
  auto good = password::HashPassword("pw");
  ASSERT_TRUE(good.ok());
  struct Case {
    const char* name;
    std::string stored;
  };
  // The altered entries come from a valid hash of "pw", so one defect decides each. substr(7)
  // drops "$2a$10$" and keeps salt and digest. Cost 03 is below bcrypt's minimum of 4. The last
  // entry keeps the length of 60 but ends in a character outside the bcrypt alphabet.
  const Case cases[] = {
      {"placeholder", "!"},
      {"empty", ""},
      {"des", "abJnggxhB/yJU"},
      {"md5crypt", "$1$saltsalt$qjXMvbEw8oaL.CzflDugX/"},
      {"sha512crypt", "$6$saltsalt$" + std::string(86, 'a')},
      {"unknown variant", "$2x$10$" + good->substr(7)},
      {"cost too small", "$2a$03$" + good->substr(7)},
      {"cut short", good->substr(0, 59)},
      {"extra character", *good + "a"},
      {"bad alphabet", good->substr(0, 59) + "!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(password::IsBcryptHash(c.stored));
    EXPECT_FALSE(password::ComparePassword(c.stored, "pw"));
  }
}

TEST(Password, OtherBcryptPrefixesVerify) {
  auto hash = password::HashPassword("pw");
  ASSERT_TRUE(hash.ok());
  for (const char* prefix : {"$2b$", "$2y$"}) {
    SCOPED_TRACE(prefix);
    // Replaces just the four characters "$2a$"; cost, salt and digest stay, and must verify under
    // either prefix.
    std::string other = prefix + hash->substr(4);
    EXPECT_TRUE(password::IsBcryptHash(other));
    EXPECT_TRUE(password::ComparePassword(other, "pw"));
  }
}

}  // namespace
