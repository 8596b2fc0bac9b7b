/*
 * Turns byte strings into base64 text and back, in the standard and the URL alphabet. The URL
 * functions are built on the standard form: encoding rewrites the padded result, and decoding
 * translates its input back before both decoders meet in DecodeChecked. The callers validate
 * characters and count padding first, because the block codec by itself tolerates blanks around
 * the text.
 */
#include "framework/text/base64.h"

#include <openssl/evp.h>

namespace text {
namespace {

bool IsStandardDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// Decodes padded standard base64 whose characters have been checked.
std::optional<std::string> DecodeChecked(std::string_view text, size_t padding) {
  // Four characters carry three bytes, so "QQ==" gets room for 3; the codec returns 3, and taking
  // off 2 for padding leaves the single byte "A".
  std::string out(text.size() / 4 * 3, '\0');
  if (text.empty()) return out;
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0 || static_cast<size_t>(n) < padding) return std::nullopt;
  // The block codec writes the padding as zero bytes.
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  // Room for the terminating NUL the codec writes.
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  // The length is a non-zero multiple of 4 here, so the second-last character exists.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  for (size_t i = 0; i < text.size() - padding; ++i)
    if (!IsStandardDigit(text[i])) return std::nullopt;
  return DecodeChecked(text, padding);
}

std::string Base64UrlEncode(std::string_view bytes) {
  std::string out = Base64Encode(bytes);
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
  return out;
}

std::optional<std::string> Base64UrlDecode(std::string_view text) {
  const size_t rest = text.size() % 4;
  // One leftover character holds 6 bits, too few for a byte.
  if (rest == 1) return std::nullopt;
  std::string standard(text);
  for (char& c : standard) {
    if (c == '-')
      c = '+';
    else if (c == '_')
      c = '/';
    else if (c == '+' || c == '/' || !IsStandardDigit(c))
      return std::nullopt;
  }
  if (rest != 0) {
    // The last character's low bits lie beyond the bytes and must be zero: 4 bits after two
    // characters, 2 after three.
    static constexpr std::string_view kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The loop above left only characters of this table, so the search succeeds. "QQ" ends in
    // value 16, whose low 4 bits are zero; "QR" ends in 17 and is refused.
    const size_t value = kDigits.find(standard.back());
    if ((value & (rest == 2 ? 0xF : 0x3)) != 0) return std::nullopt;
  }
  const size_t padding = rest == 0 ? 0 : 4 - rest;
  standard.append(padding, '=');
  return DecodeChecked(standard, padding);
}

}  // namespace text
