#pragma once
// Standard base64 (RFC 4648, with "=" padding).

#include <optional>
#include <string>
#include <string_view>

namespace captcha {

std::string Base64Encode(std::string_view bytes);
// Nothing for text that is not padded standard base64.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace captcha
