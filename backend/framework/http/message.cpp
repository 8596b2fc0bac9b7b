#include "framework/http/message.h"

#include <algorithm>
#include <cctype>

namespace http {

bool CaseBlindLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
}

std::string HeaderValue(const Headers& headers, const std::string& name) {
  auto it = headers.lower_bound(name);
  return it == headers.end() || headers.key_comp()(name, it->first) ? std::string() : it->second;
}

}  // namespace http
