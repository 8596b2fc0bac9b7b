#include "platform/open_url.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/process.h"

namespace platform {
namespace {

bool HasDesktop() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

common::Status OpenUrl(const std::string& url) {
  static constexpr const char* kOpener = "/usr/bin/xdg-open";
  if (!HasDesktop()) return common::MakeError("no desktop session");
  if (access(kOpener, X_OK) != 0) return common::MakeError("xdg-open is not installed");
  SpawnOptions options;
  options.program = kOpener;
  options.args = {url};
  // The browser it starts must survive the server.
  options.die_with_parent = false;
  options.new_session = true;
  auto pid = Spawn(options);
  if (!pid.ok()) return std::move(pid).TakeError();
  // Reaped in the background so that it leaves no zombie; nobody waits for it.
  std::thread([child = *pid] { WaitForExit(child, std::chrono::hours(24)); }).detach();
  return common::Ok();
}

}  // namespace platform
