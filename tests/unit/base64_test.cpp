/*
 * Checks the Base64 codec in its standard and URL alphabets. A table of known spellings is encoded
 * and decoded again, then two lists of malformed texts must each decode to nothing.
 */
#include "framework/text/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Spelling {
  std::string plain;
  std::string standard;
  std::string url;
};

const Spelling kSpellings[] = {
    {"", "", ""},
    {"f", "Zg==", "Zg"},
    {"fo", "Zm8=", "Zm8"},
    {"foo", "Zm9v", "Zm9v"},
    {"foob", "Zm9vYg==", "Zm9vYg"},
    {std::string("\xff\x00\x10", 3), "/wAQ", "_wAQ"},
    {std::string("\xfb\xff", 2), "+/8=", "-_8"},
    {std::string(70, '\xfe'), std::string(), std::string()},  // past the codec's line length
};

TEST(Base64, RoundTripsInBothAlphabets) {
  for (const Spelling& c : kSpellings) {
    SCOPED_TRACE(c.standard);
    const std::string standard = text::Base64Encode(c.plain);
    const std::string url = text::Base64UrlEncode(c.plain);
    // A row with data but no spelling is checked only by its round trip and for the absence of
    // line breaks.
    if (!c.standard.empty() || c.plain.empty()) {
      EXPECT_EQ(standard, c.standard);
      EXPECT_EQ(url, c.url);
    }
    EXPECT_EQ(standard.find('\n'), std::string::npos);
    EXPECT_EQ(text::Base64Decode(standard), c.plain);
    EXPECT_EQ(text::Base64UrlDecode(url), c.plain);
  }
}

TEST(Base64, StandardDecodingRefusesAnyOtherSpelling) {
  for (const char* bad : {"Zg=", "Z===", "====", "Zm=v", "Zm9*", "Zg==Zg==", "Zm9v ", " Zm9v",
                          "Zm9v\n", "Zm-v", "Zm_v", "Zg"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(text::Base64Decode(bad).has_value());
  }
}

// "Zh" and "Zm9" have valid letters but leftover bits that are not zero: h is 33, binary 100001,
// and only its top two bits belong to the byte.
TEST(Base64, UrlDecodingRefusesPaddingOtherAlphabetsAndStrayBits) {
  for (const char* bad : {"Zg==", "Zm8=", "+/8", "Z", "Zm9vY", "Zh", "Zm9", "Zm*v", "Zm9v "}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(text::Base64UrlDecode(bad).has_value());
  }
}

}  // namespace
