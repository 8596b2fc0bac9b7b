#include "common/utils/pinyin.h"

#include <gtest/gtest.h>

#include "common/utils/pinyin_table.h"

namespace {

TEST(Pinyin, InitialsOfMixedTexts) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"合同", "HT"},
      {"ab-12", "AB12"},
      {"", ""},
      {"  ", ""},
      {"Ｚ１", ""},              // full-width letters and digits are dropped
      {"\xF0\xA0\x80\x80", ""},  // U+20000, outside the basic block
      {"\xE9\xBE\xA6", ""},      // U+9FA6, just past the range
      {"一二", "YE"},            // yī, èr: a toned first vowel gives its plain letter
      {"安徽", "AH"},            // ān
      {"欧阳", "OY"},            // ōu
      {"北京 Co., Ltd. 2024", "BJCOLTD2024"},
      {"重庆", "ZQ"},   // the first (most common) reading only
      {"\xFF合", "H"},  // invalid bytes are skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(utils::GetPinyinInitials(c.text), c.want);
  }
}

TEST(Pinyin, TableCoversTheBasicBlockInOrder) {
  using utils::pinyin_table::kEntries;
  using utils::pinyin_table::kEntryCount;
  ASSERT_GT(kEntryCount, 20000u);
  size_t in_range = 0;
  for (size_t i = 0; i < kEntryCount; ++i) {
    if (i > 0) {
      ASSERT_LT(kEntries[i - 1].code_point, kEntries[i].code_point);
    }
    ASSERT_TRUE(kEntries[i].letter >= 'a' && kEntries[i].letter <= 'z');
    if (kEntries[i].code_point <= 0x9FA5) ++in_range;
  }
  EXPECT_GT(in_range, 20800u);
  EXPECT_EQ(utils::PinyinInitial(0x4E00), 'Y');
  EXPECT_EQ(utils::PinyinInitial(0x9FA6), 0);
  EXPECT_EQ(utils::PinyinInitial('a'), 0);
}

}  // namespace
