/*
 * Turns a box into one logger call, so title and text share a time stamp and quick identical
 * repeats are left out.
 */
#include "framework/notify/notify.h"

#include <string>

#include "framework/log/log.h"

namespace notify {

void ShowMessageBox(std::string_view title, std::string_view text, unsigned style) {
  std::string box = "【";
  box.append(title);
  box += "】\n";
  box.append(text);
  logging::Line(box);
}

void Error(std::string_view title, std::string_view text) {
  ShowMessageBox(title, text, kMbOk + kMbIconError);
}

}  // namespace notify
