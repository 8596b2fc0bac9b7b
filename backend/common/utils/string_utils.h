#pragma once
// Small text helpers of the request handlers: id lists, record numbering, field keys, escaping.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace utils {

// Splits at every separator (an empty item stays an item) and reads each item as a base-10
// signed 64-bit integer, untrimmed. The empty text gives an empty list. The first bad item
// fails the call with: item + "转换失败：" + reason, e.g.
// `x转换失败：strconv.ParseInt: parsing "x": invalid syntax`.
common::Result<std::vector<int64_t>> StringToIntSlice(std::string_view text,
                                                      std::string_view separator);

// Reads one base-10 signed 64-bit integer, untrimmed; the error is Go's strconv.ParseInt text:
// `strconv.ParseInt: parsing "x": invalid syntax`.
common::Result<int64_t> ParseInt(std::string_view item);

// "&", "<", ">", '"' and "'" as character references, for texts shown as markup.
std::string HtmlEscape(std::string_view text);

// The items numbered from 1 as "n、" + lead + item, joined by separator (the row error lists of
// the imports: JoinNumbered({"a", "b"}, "错误：", "<br/>") == "1、错误：a<br/>2、错误：b").
std::string JoinNumbered(const std::vector<std::string>& items, std::string_view lead,
                         std::string_view separator);

// True when the text is not empty and every character is a decimal digit: "0"-"9", or above
// U+00FF any Unicode decimal digit (full-width "１" counts). Invalid UTF-8 is not a digit.
bool IsNumeric(std::string_view text);

// Left-pads with `fill` to `size` bytes, or keeps the last `size` bytes of a longer text
// (Padl("7", 4, "0") == "0007", Padl("12345", 4, "0") == "2345"). A negative size counts as 0.
std::string Padl(std::string_view text, int64_t size, std::string_view fill);

// Splits at "_", drops empty parts, upper-cases the first letter of each part and joins them:
// "create_time" -> "CreateTime", "user__id" -> "UserId", "htbh" -> "Htbh".
std::string ToCamelCase(std::string_view key);

// Decodes the UTF-8 character at `pos` and moves past it; an invalid byte gives nullopt and
// moves one byte on.
std::optional<char32_t> NextUtf8(std::string_view text, size_t& pos);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, uint32_t code_point);

}  // namespace utils
