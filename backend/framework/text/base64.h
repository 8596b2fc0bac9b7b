#pragma once
// Base64 (RFC 4648) over OpenSSL's block codec. The decoders are strict: a text has exactly one
// spelling per byte string, so nothing but the written form is accepted.

#include <optional>
#include <string>
#include <string_view>

namespace text {

// Standard alphabet, "=" padding.
std::string Base64Encode(std::string_view bytes);
// Nothing for text that is not padded standard base64 (no blanks, no line breaks).
std::optional<std::string> Base64Decode(std::string_view text);

// URL alphabet ("-", "_"), no padding: the form of token segments.
std::string Base64UrlEncode(std::string_view bytes);
// Nothing for text outside the URL alphabet, of a length no byte string has, or whose last
// character carries bits beyond the bytes.
std::optional<std::string> Base64UrlDecode(std::string_view text);

}  // namespace text
