#include "app/service/database/database_backup_service.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace service {
namespace {

// One stop signal per scheduler run; closing it ends that run's loop.
struct StopSignal {
  std::mutex mutex;
  std::condition_variable cv;
  bool closed = false;

  void Close() {
    std::lock_guard lock(mutex);
    closed = true;
    cv.notify_all();
  }
  // Waits one tick; false once the signal is closed.
  bool WaitTick(std::chrono::seconds tick) {
    std::unique_lock lock(mutex);
    return !cv.wait_for(lock, tick, [this] { return closed; });
  }
};

std::mutex scheduler_mutex;
std::shared_ptr<StopSignal> current_stop;
std::atomic<bool> check_running{false};

constexpr std::chrono::seconds kTick{60};

void RunScheduleCheck(dal::Gorm*) {
  check_running = true;
  // The schedule check runs here once the backup settings are served.
  check_running = false;
}

}  // namespace

void DatabaseBackupService::InitAutoBackup() {
  std::lock_guard lock(scheduler_mutex);
  if (current_stop) current_stop->Close();
  auto stop = std::make_shared<StopSignal>();
  current_stop = stop;
  dal::Gorm* db = DB;
  std::thread([stop, db] {
    while (stop->WaitTick(kTick)) RunScheduleCheck(db);
  }).detach();
}

void DatabaseBackupService::StopAutoBackup() {
  {
    std::lock_guard lock(scheduler_mutex);
    if (current_stop) current_stop->Close();
    current_stop.reset();
  }
  for (int i = 0; i < 20 && check_running; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}  // namespace service
