/*
 * Checks the captcha pictures and the random texts. The pictures are judged by their PNG header
 * and by two drawings of one text being different, the texts by length, alphabet and variety.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "common/captcha/image.h"
#include "common/captcha/random_text.h"

namespace {

// Each char is made unsigned first, since a signed one from 0x80 up would fill the higher bits
// with ones. The bytes 00 00 00 78 give 120.
uint32_t BigEndian32(const std::string& bytes, size_t at) {
  return (static_cast<uint8_t>(bytes[at]) << 24) | (static_cast<uint8_t>(bytes[at + 1]) << 16) |
         (static_cast<uint8_t>(bytes[at + 2]) << 8) | static_cast<uint8_t>(bytes[at + 3]);
}

TEST(CaptchaImage, IsA120By50Png) {
  auto png = captcha::DrawPng("0123", captcha::ImageOptions{});
  ASSERT_TRUE(png.ok()) << png.error();
  ASSERT_GT(png->size(), 24u);
  EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png->substr(12, 4), "IHDR");
  // Eight bytes of signature, four of length and four of chunk type come before the width at 16;
  // the height follows at 20.
  EXPECT_EQ(BigEndian32(*png, 16), 120u);
  EXPECT_EQ(BigEndian32(*png, 20), 50u);
}

TEST(CaptchaImage, DifferentDrawingsDiffer) {
  auto a = captcha::DrawPng("1111", captcha::ImageOptions{});
  auto b = captcha::DrawPng("1111", captcha::ImageOptions{});
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(*a, *b);
}

TEST(CaptchaRandom, TextsUseTheirAlphabetAndVary) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    auto id = captcha::RandomText(20, captcha::kLettersAndDigits);
    ASSERT_TRUE(id.has_value());
    ASSERT_EQ(id->size(), 20u);
    for (char c : *id) EXPECT_NE(captcha::kLettersAndDigits.find(c), std::string::npos);
    seen.insert(*id);
  }
  // A set drops duplicates, so 50 entries mean that no text came twice.
  EXPECT_EQ(seen.size(), 50u);
  auto digits = captcha::RandomText(4, captcha::kDigits);
  ASSERT_TRUE(digits.has_value());
  for (char c : *digits) EXPECT_TRUE(c >= '0' && c <= '9');
}

}  // namespace
