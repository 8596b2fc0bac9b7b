#pragma once
// Percent-encoding of URL parts (RFC 3986): letters, digits and "-._~" stay, every other byte
// becomes "%XX" with upper-case hex digits.

#include <string>
#include <string_view>

namespace http {

std::string PercentEncode(std::string_view text);

}  // namespace http
