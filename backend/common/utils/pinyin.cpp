/*
 * Builds upper-case lookup initials by decoding the text one character at a time and looking
 * ideographs up in the generated table.
 */
#include "common/utils/pinyin.h"

#include <algorithm>

#include "common/utils/pinyin_table.h"
#include "common/utils/string_utils.h"

namespace utils {

char PinyinInitial(char32_t ideograph) {
  if (ideograph < 0x4E00 || ideograph > 0x9FA5) return 0;
  const pinyin_table::Entry* begin = pinyin_table::kEntries;
  const pinyin_table::Entry* end = begin + pinyin_table::kEntryCount;
  const pinyin_table::Entry* it =
      std::lower_bound(begin, end, ideograph,
                       [](const pinyin_table::Entry& e, char32_t c) { return e.code_point < c; });
  if (it == end || it->code_point != ideograph) return 0;
  return static_cast<char>(it->letter - 'a' + 'A');
}

std::string GetPinyinInitials(std::string_view text) {
  std::string out;
  for (size_t pos = 0; pos < text.size();) {
    std::optional<char32_t> c = NextUtf8(text, pos);
    // NextUtf8 has already stepped past the bad byte, so skipping it cannot loop forever.
    if (!c) continue;
    if (*c >= 'a' && *c <= 'z') {
      out += static_cast<char>(*c - 'a' + 'A');
    } else if ((*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')) {
      out += static_cast<char>(*c);
    } else if (char initial = PinyinInitial(*c); initial != 0) {
      out += initial;
    }
  }
  return out;
}

}  // namespace utils
