#pragma once
// Message boxes for the operator. Without a desktop the box is its title and text on the console
// (standard error); the caller decides what happens after it, usually the end of the process.

#include <string_view>

namespace notify {

inline constexpr unsigned kMbOk = 0;
inline constexpr unsigned kMbIconError = 0x10;

void ShowMessageBox(std::string_view title, std::string_view text, unsigned style);

// An error box (OK button, error icon).
void Error(std::string_view title, std::string_view text);

}  // namespace notify
