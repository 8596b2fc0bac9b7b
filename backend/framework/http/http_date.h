#pragma once
// HTTP dates ("Sun, 06 Nov 1994 08:49:37 GMT"), independent of the process locale.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace http {

// The IMF-fixdate form of a UTC time.
std::string FormatHttpDate(std::time_t time);
// Reads the IMF-fixdate, RFC 850 and asctime forms; nothing for any other text.
std::optional<std::time_t> ParseHttpDate(std::string_view text);

}  // namespace http
