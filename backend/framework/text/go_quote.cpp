/*
 * Builds a double-quoted copy of a text byte by byte, passing bytes from 0x80 up unchanged, so
 * UTF-8 stays readable.
 */
#include "framework/text/go_quote.h"

#include <cstdio>

namespace text {

std::string GoQuote(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      // Backslash, x, two hex digits and the NUL.
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace text
