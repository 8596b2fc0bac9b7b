#pragma once
// The one console logger: standard error, every line led by "yyyy/mm/dd hh:mm:ss ".
//
// A line identical to the one written last, within a second of it, is left out, so that a
// failure repeated by every request (a store that is down) cannot flood the console; once that
// second is over, one line says how many were left out (RepeatsLeftOutText), and the next
// identical line is written again.

#include <cstddef>
#include <string>
#include <string_view>

namespace logging {

// Writes one line (a closing line feed is added when missing); safe from any thread.
void Line(std::string_view text);

// "（上一行在 1 秒内又重复 <count> 次，已省略）"
std::string RepeatsLeftOutText(size_t count);

}  // namespace logging
