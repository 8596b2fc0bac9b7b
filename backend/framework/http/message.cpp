#include "framework/http/message.h"

#include <algorithm>

namespace http {

namespace {

// ASCII alone, as header names are; std::tolower is a call into the C library per byte.
constexpr unsigned char AsciiLower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

}  // namespace

bool CaseBlindLess::operator()(std::string_view a, std::string_view b) const {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const unsigned char x = AsciiLower(static_cast<unsigned char>(a[i]));
    const unsigned char y = AsciiLower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

std::string HeaderValue(const Headers& headers, const std::string& name) {
  auto it = headers.lower_bound(name);
  return it == headers.end() || headers.key_comp()(name, it->first) ? std::string() : it->second;
}

}  // namespace http
