#pragma once
// Backups, restores and clearings each hold this lock while they run, so that none of them sees
// the database half changed by another; a second request waits for the first.

#include <mutex>

namespace service {

inline std::mutex& MaintenanceMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace service
