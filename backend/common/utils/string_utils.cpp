/*
 * Holds the text helpers that parse id lists, number and escape messages, pad codes, normalise
 * field keys and convert between UTF-8 and code points. StringToIntSlice splits its text and hands
 * each item to ParseInt, whose error it wraps with the item. NextUtf8 is the shared decoder:
 * IsNumeric and the empty-separator split both walk a text with it, passing the same position from
 * call to call. The functions keep no state between calls.
 */
#include "common/utils/string_utils.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>

#include "framework/text/go_quote.h"
#include "framework/text/split.h"

namespace utils {
namespace {

// Both ends are inclusive.
struct Range {
  char32_t first;
  char32_t last;
};

// Decimal digits (category Nd) above U+00FF, Unicode 15.0.
constexpr Range kDecimalDigits[] = {
    {0x660, 0x669},     {0x6F0, 0x6F9},     {0x7C0, 0x7C9},     {0x966, 0x96F},
    {0x9E6, 0x9EF},     {0xA66, 0xA6F},     {0xAE6, 0xAEF},     {0xB66, 0xB6F},
    {0xBE6, 0xBEF},     {0xC66, 0xC6F},     {0xCE6, 0xCEF},     {0xD66, 0xD6F},
    {0xDE6, 0xDEF},     {0xE50, 0xE59},     {0xED0, 0xED9},     {0xF20, 0xF29},
    {0x1040, 0x1049},   {0x1090, 0x1099},   {0x17E0, 0x17E9},   {0x1810, 0x1819},
    {0x1946, 0x194F},   {0x19D0, 0x19D9},   {0x1A80, 0x1A89},   {0x1A90, 0x1A99},
    {0x1B50, 0x1B59},   {0x1BB0, 0x1BB9},   {0x1C40, 0x1C49},   {0x1C50, 0x1C59},
    {0xA620, 0xA629},   {0xA8D0, 0xA8D9},   {0xA900, 0xA909},   {0xA9D0, 0xA9D9},
    {0xA9F0, 0xA9F9},   {0xAA50, 0xAA59},   {0xABF0, 0xABF9},   {0xFF10, 0xFF19},
    {0x104A0, 0x104A9}, {0x10D30, 0x10D39}, {0x11066, 0x1106F}, {0x110F0, 0x110F9},
    {0x11136, 0x1113F}, {0x111D0, 0x111D9}, {0x112F0, 0x112F9}, {0x11450, 0x11459},
    {0x114D0, 0x114D9}, {0x11650, 0x11659}, {0x116C0, 0x116C9}, {0x11730, 0x11739},
    {0x118E0, 0x118E9}, {0x11950, 0x11959}, {0x11C50, 0x11C59}, {0x11D50, 0x11D59},
    {0x11DA0, 0x11DA9}, {0x11F50, 0x11F59}, {0x16A60, 0x16A69}, {0x16AC0, 0x16AC9},
    {0x16B50, 0x16B59}, {0x1D7CE, 0x1D7FF}, {0x1E140, 0x1E149}, {0x1E2F0, 0x1E2F9},
    {0x1E4F0, 0x1E4F9}, {0x1E950, 0x1E959}, {0x1FBF0, 0x1FBF9},
};

bool IsDecimalDigit(char32_t c) {
  // The table starts above this range. Up to U+00FF only ASCII digits count, so a superscript two
  // is not a digit.
  if (c <= 0xFF) return c >= '0' && c <= '9';
  // Finds the first range that starts after c, so only the range before it can hold c. U+0665
  // lands after 0x660..0x669 and matches; U+066A lands there too but lies past its end. The table
  // must stay sorted and free of overlaps.
  auto it = std::upper_bound(std::begin(kDecimalDigits), std::end(kDecimalDigits), c,
                             [](char32_t v, const Range& r) { return v < r.first; });
  return it != std::begin(kDecimalDigits) && c <= std::prev(it)->last;
}

}  // namespace

// Base-10 signed 64-bit reading with the reasons of Go's strconv.ParseInt.
common::Result<int64_t> ParseInt(std::string_view item) {
  auto syntax = [&] {
    return common::MakeError("strconv.ParseInt: parsing " + text::GoQuote(item) +
                             ": invalid syntax");
  };
  auto range = [&] {
    return common::MakeError("strconv.ParseInt: parsing " + text::GoQuote(item) +
                             ": value out of range");
  };
  std::string_view digits = item;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  // Catches both the empty text and a sign standing alone.
  if (digits.empty()) return syntax();
  constexpr uint64_t kMaxU64 = std::numeric_limits<uint64_t>::max();
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return syntax();
    // Like strconv, an overflow is reported as soon as it happens.
    if (value > kMaxU64 / 10) return range();
    // The check above keeps the product from wrapping, but the added digit still can:
    // 1844674407370955161 times ten leaves room for a digit up to 5, and a 6 wraps to 0, which the
    // next line sees as smaller than value.
    const uint64_t next = value * 10 + static_cast<uint64_t>(c - '0');
    if (next < value) return range();
    value = next;
  }
  // The negative side reaches one further than the positive: 2^63 itself is valid only with a
  // minus sign.
  constexpr uint64_t kLimit = uint64_t{1} << 63;
  if (!negative && value >= kLimit) return range();
  if (negative && value > kLimit) return range();
  // Negating as unsigned avoids signed overflow for -2^63, whose magnitude does not fit in
  // int64_t.
  return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}

std::string JoinNumbered(const std::vector<std::string>& items, std::string_view lead,
                         std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += std::to_string(i + 1) + "、" + std::string(lead) + items[i];
  }
  return out;
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the source, so the "&" of an inserted reference is not escaped again.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '"':
        out += "&#34;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// pos must be below text.size() on entry. Each return leaves it at least one byte further on,
// which the loops of the callers need in order to end.
std::optional<char32_t> NextUtf8(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  size_t length = 0;
  char32_t c = 0;
  char32_t min = 0;
  // 0xC0 and 0xC1 could only start overlong forms and 0xF5 upwards would exceed U+10FFFF, so they
  // are refused along with stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, min = 0x10000;
  } else {
    ++pos;
    return std::nullopt;
  }
  // A sequence cut off by the end of the text is invalid; testing here keeps the loop below inside
  // the text.
  if (pos + length > text.size()) {
    ++pos;
    return std::nullopt;
  }
  for (size_t i = 1; i < length; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return std::nullopt;
    }
    // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes 3 * 64 + 0x29 = 0xE9.
    c = (c << 6) | (b & 0x3F);
  }
  // Refuses overlong forms, such as E0 80 AF, which decodes to 0x2F and is below the minimum of
  // 0x800, as well as surrogates and values past U+10FFFF.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++pos;
    return std::nullopt;
  }
  pos += length;
  return c;
}

common::Result<std::vector<int64_t>> StringToIntSlice(std::string_view text,
                                                      std::string_view separator) {
  std::vector<int64_t> out;
  if (text.empty()) return out;
  std::vector<std::string_view> items;
  if (separator.empty()) {
    // Every UTF-8 character is an item of its own.
    for (size_t pos = 0; pos < text.size();) {
      const size_t start = pos;
      // Only the move of pos matters here. An invalid byte becomes an item of its own, which
      // ParseInt then refuses.
      NextUtf8(text, pos);
      items.push_back(text.substr(start, pos - start));
    }
  } else {
    items = text::Split(text, separator);
  }
  out.reserve(items.size());
  for (std::string_view item : items) {
    auto value = ParseInt(item);
    if (!value.ok()) return common::MakeError(std::string(item) + "转换失败：" + value.error());
    out.push_back(*value);
  }
  return out;
}

bool IsNumeric(std::string_view text) {
  if (text.empty()) return false;
  for (size_t pos = 0; pos < text.size();) {
    std::optional<char32_t> c = NextUtf8(text, pos);
    if (!c || !IsDecimalDigit(*c)) return false;
  }
  return true;
}

std::string Padl(std::string_view text, int64_t size, std::string_view fill) {
  const size_t width = size < 0 ? 0 : static_cast<size_t>(size);
  if (text.size() >= width) return std::string(text.substr(text.size() - width));
  std::string out;
  out.reserve((width - text.size()) * fill.size() + text.size());
  // fill goes in whole for each missing byte, so the result is exactly width bytes long when fill
  // is one byte.
  for (size_t i = text.size(); i < width; ++i) out += fill;
  out += text;
  return out;
}

std::string ToCamelCase(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  bool start = true;
  for (char c : key) {
    if (c == '_') {
      start = true;
      continue;
    }
    // Capitals already there are kept, so "UserName" and "user_name" give the same result, which
    // FindFieldValue relies on. A digit also ends the start of a part: "a_1b" becomes "A1b".
    if (start && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    out += c;
    start = false;
  }
  return out;
}

// The ranges pick one to four bytes: U+5408 takes three, E5 90 88. The code point is not checked,
// so the caller must pass one that has a UTF-8 form.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace utils
