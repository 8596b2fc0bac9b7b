#pragma once
// Random texts drawn from the system's random source. A failing source gives nothing, never a
// predictable or empty text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace captcha {

inline constexpr std::string_view kDigits = "0123456789";
inline constexpr std::string_view kLettersAndDigits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// length characters, each drawn uniformly from alphabet (at most 256 characters).
std::optional<std::string> RandomText(size_t length, std::string_view alphabet);

// Fills buffer from the system's random source; false when it fails.
bool RandomBytes(void* buffer, size_t size);

}  // namespace captcha
