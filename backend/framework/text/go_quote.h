#pragma once
// Go's %q of a text, for the error messages that keep the wording of Go's parse errors.

#include <string>
#include <string_view>

namespace text {

// In double quotes, with '"' and '\\' escaped and control bytes as \xNN.
std::string GoQuote(std::string_view s);

}  // namespace text
