#pragma once
// The one console logger: standard error, every line led by "yyyy/mm/dd hh:mm:ss ".

#include <string_view>

namespace logging {

// Writes one line (a closing line feed is added when missing); safe from any thread.
void Line(std::string_view text);

}  // namespace logging
