#include "framework/log/log.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace logging {

void Line(std::string_view text) {
  // Never destroyed: background threads may still log while the process ends.
  static std::mutex& mutex = *new std::mutex;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
  std::string line = stamp;
  line.append(text);
  if (line.empty() || line.back() != '\n') line += '\n';
  std::lock_guard lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace logging
