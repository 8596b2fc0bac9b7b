#pragma once
// The generated pinyin initials table (see cmake/pinyin.cmake).

#include <cstddef>
#include <cstdint>

namespace utils::pinyin_table {

// First letter (lower case, no tone mark) of the first Mandarin reading of one ideograph.
struct Entry {
  uint32_t code_point;
  char letter;
};

// Sorted by code point; ideographs without a reading are absent.
extern const Entry kEntries[];
extern const size_t kEntryCount;

}  // namespace utils::pinyin_table
