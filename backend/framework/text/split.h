#pragma once
// The one splitter of separated lists (id lists, name lists, number lists).

#include <string_view>
#include <vector>

namespace text {

// The pieces between every occurrence of a non-empty separator, empty pieces included, in order:
// Split("1,,2", ",") == {"1", "", "2"}, Split("", ",") == {""}. The pieces view the text.
std::vector<std::string_view> Split(std::string_view text, std::string_view separator);

}  // namespace text
