#pragma once
// Fixed-width decimal digits written in place, for dates and times made by hand: a formatting
// call per field showed in every answer and every row that carries them.

#include <cstdint>

namespace text {

// value in exactly width digits at at, zero-padded; the highest digits of a wider value are lost.
inline void PutDigits(char* at, uint64_t value, int width) {
  for (int i = width - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
}

}  // namespace text
