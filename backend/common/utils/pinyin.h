#pragma once
// Pinyin initials for the "pyjm" lookup columns.

#include <string>
#include <string_view>

namespace utils {

// Upper-case initials: each ideograph U+4E00..U+9FA5 gives the first letter of its most common
// reading (nothing when it has none), ASCII letters are upper-cased, ASCII digits kept, and every
// other character dropped (blanks, punctuation, full-width forms, other ideographs).
// "合同" -> "HT", "ab-12" -> "AB12".
std::string GetPinyinInitials(std::string_view text);

// The initial of one ideograph of U+4E00..U+9FA5 (upper case), or 0.
char PinyinInitial(char32_t ideograph);

}  // namespace utils
