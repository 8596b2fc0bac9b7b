#pragma once
// Hands a URL to the desktop's default handler.

#include <string>

#include "platform/result.h"

namespace platform {

// Starts xdg-open for the URL without waiting for it. Without a desktop session (no DISPLAY or
// WAYLAND_DISPLAY) or without xdg-open nothing is started and an error says why, so that the
// caller can tell the operator to open the URL by hand.
common::Status OpenUrl(const std::string& url);

}  // namespace platform
