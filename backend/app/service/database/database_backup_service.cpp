/*
 * Dumps the database into files, lists them, keeps the backup settings and runs the scheduled
 * backups on a detached thread. InitAutoBackup starts a loop that calls CheckAndBackup on its
 * ticks; that asks DueBackups about the settings row and calls CreateBackup, which records the
 * time that the next check looks at. A loop goes on only while its Schedule is the current one, so
 * a new start or a stop ends the old loop. backup_mutex guards that choice, clock_mutex the
 * replaceable clock, and the maintenance mutex a running dump.
 */
#include "app/service/database/database_backup_service.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "app/service/database/maintenance_lock.h"
#include "app/service/database/mysql_tools.h"
#include "framework/dal/crud.h"
#include "framework/dal/dal.h"
#include "framework/http/static_files.h"

namespace service {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Names tried within one second ("", "_1" ... "_99"); backups run one at a time, so the first
// few always suffice.
constexpr int kNameAttempts = 100;

std::mutex clock_mutex;
std::function<datetime::Datetime()> backup_clock;

datetime::Datetime Now() {
  // The clock is called under clock_mutex, so it must not call SetBackupClock, which takes the
  // same mutex. With no clock set, Datetime::Now() serves.
  std::lock_guard lock(clock_mutex);
  return backup_clock ? backup_clock() : datetime::Datetime::Now();
}

// One start of the scheduler: its stop signal, closed once and never reopened.
class Schedule {
 public:
  void Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    cv_.notify_all();
  }
  // Waits until the deadline; false when the schedule was stopped first.
  bool WaitUntil(steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    // The predicate also catches a Stop() that came before the wait, and it ignores spurious
    // wake-ups.
    return !cv_.wait_until(lock, deadline, [this] { return stopped_; });
  }
  bool Stopped() {
    std::lock_guard lock(mutex_);
    return stopped_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stopped_ = false;
};

std::mutex backup_mutex;  // guards current_schedule
std::shared_ptr<Schedule> current_schedule;
std::atomic<int32_t> backup_running{0};
// Read when a loop starts, so a change leaves a running loop at its old period.
std::atomic<int64_t> tick_period_ms{60000};
std::atomic<int> live_loops{0};

bool IsCurrent(const std::shared_ptr<Schedule>& schedule) {
  // Takes backup_mutex first and the schedule's mutex inside it, the same order as InitAutoBackup
  // and StopAutoBackup; the reverse order could deadlock.
  std::lock_guard lock(backup_mutex);
  return current_schedule == schedule && !schedule->Stopped();
}

// Ticks fall every period after the start. A tick that falls while a check runs is taken as
// soon as the check ends; further ones in that time are dropped.
void AutoBackupLoop(std::shared_ptr<Schedule> schedule, dal::Gorm* db, milliseconds period) {
  // Counted by the start that made the loop, so that it counts before the thread runs.
  struct Ended {
    ~Ended() { --live_loops; }
  } ended;
  steady_clock::time_point next = steady_clock::now() + period;
  bool pending = false;
  while (IsCurrent(schedule)) {
    if (!pending) {
      if (!schedule->WaitUntil(next)) return;
      next += period;
      if (!IsCurrent(schedule)) return;
    }
    DatabaseBackupService(db).CheckAndBackup();
    steady_clock::time_point now = steady_clock::now();
    pending = next <= now;
    // With a 60 s period and next at 120 s, a check ending at 250 s gives (250 - 120) / 60 + 1 = 3
    // periods: next becomes 300 s, and the ticks of 120, 180 and 240 s shrink to one immediate
    // check.
    if (pending) next += ((now - next) / period + 1) * period;
  }
}

struct ClaimedFile {
  std::string name;
  fs::path path;
};

// Creates the backup file under a name that no file holds yet, so that a backup never writes
// into another one's file.
common::Result<ClaimedFile> ClaimBackupFile(const fs::path& folder,
                                            const datetime::Datetime& start) {
  int error = 0;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    ClaimedFile file{BackupFileName(start, attempt), {}};
    file.path = folder / file.name;
    // O_EXCL makes testing and creating one step: an existing name fails with EEXIST and the next
    // suffix is tried, while any other error ends the search. The empty file keeps the name
    // claimed after the descriptor is closed.
    int fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return file;
    }
    error = errno;
    if (error != EEXIST) break;
  }
  return common::MakeError(std::string("创建备份文件失败：") + std::strerror(error));
}

// With an empty table the writers store a row of their own values, every other column zero.
common::Status InsertSettingsRow(dal::Executor& db, model::BaseSet& row) {
  auto inserted = dal::Insert(db, row);
  if (!inserted.ok()) return std::move(inserted).TakeError();
  return common::Ok();
}

struct ListedFile {
  std::string name;
  fs::file_time_type modified;
};

}  // namespace

void SetBackupClock(std::function<datetime::Datetime()> clock) {
  std::lock_guard lock(clock_mutex);
  backup_clock = std::move(clock);
}

void SetBackupTickPeriod(milliseconds period) { tick_period_ms = period.count(); }

int LiveBackupLoops() { return live_loops.load(); }

common::Result<std::string> DatabaseBackupService::CreateBackup() {
  std::lock_guard maintenance(MaintenanceMutex());
  const fs::path folder = http::BackupFolder();
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return common::MakeError("创建备份目录失败：" + error.message());

  // Taken before the dump, so the name tells the start; the time recorded further down is taken
  // after it.
  const datetime::Datetime start = Now();
  const std::string tool = MysqlToolPath(dal::kMysqlDumpProgram);
  if (!MysqlToolExists(tool)) return common::MakeError("未找到 mysqldump 工具：" + tool);
  auto file = ClaimBackupFile(folder, start);
  if (!file.ok()) return std::move(file).TakeError();

  // The dump's output goes to the claimed file; a failed run unlinks it so that no partial dump
  // shows up in the list.
  if (auto dumped = RunMysqlTool(tool, {.stdin_path = "", .stdout_path = file->path.string()});
      !dumped.ok()) {
    ::unlink(file->path.c_str());
    return common::MakeError("执行备份命令失败：" + dumped.error());
  }
  // When only the time cannot be saved, the file stays but the caller still gets an error.
  if (auto recorded = UpdateLastBackupDateTime(Now()); !recorded.ok())
    return common::MakeError("备份成功，但更新备份时间失败：" + recorded.error());
  return file->name;
}

common::Result<std::optional<std::vector<dto::BackupFileResponse>>>
DatabaseBackupService::GetBackupFiles() {
  using Listing = std::optional<std::vector<dto::BackupFileResponse>>;
  std::vector<ListedFile> files;
  std::error_code error;
  fs::directory_iterator it(http::BackupFolder(), error);
  // Two kinds of empty: a missing folder gives a present, empty list, a folder without files gives
  // nullopt.
  if (error == std::errc::no_such_file_or_directory) return Listing(std::in_place);
  if (error) return common::MakeError(error.message());
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return common::MakeError(error.message());
    bool is_folder = it->is_directory(error);
    if (error) return common::MakeError(error.message());
    if (is_folder) continue;
    fs::file_time_type modified = it->last_write_time(error);
    if (error) return common::MakeError(error.message());
    files.push_back({it->path().filename().string(), modified});
  }
  // A failed increment turns the iterator into the end one, so the loop stops without reaching its
  // own check; this one catches the error.
  if (error) return common::MakeError(error.message());
  if (files.empty()) return Listing();
  // Newest first; equal times fall back to the name, so the order and the index handed out with
  // each name are settled.
  std::sort(files.begin(), files.end(), [](const ListedFile& a, const ListedFile& b) {
    if (a.modified != b.modified) return a.modified > b.modified;
    return a.name < b.name;
  });
  std::vector<dto::BackupFileResponse> listed;
  listed.reserve(files.size());
  for (size_t i = 0; i < files.size(); ++i)
    listed.push_back({std::to_string(i), std::move(files[i].name)});
  return Listing(std::move(listed));
}

common::Result<model::BaseSet> DatabaseBackupService::GetBaseSetParameters() {
  auto row = model::GetBaseSet(*DB);
  // A missing row is not an error: a default row comes back, and the writers take an id of 0 as
  // the sign to insert.
  if (!row.ok() && row.kind() == common::ErrorKind::kNotFound) return model::BaseSet{};
  return row;
}

common::Status DatabaseBackupService::SaveAutoBackupParameters(bool daily, bool weekly,
                                                               const std::string& daily_time,
                                                               const std::string& weekday,
                                                               const std::string& weekly_time) {
  RETURN_IF_ERROR(CheckSchedule({daily, weekly, daily_time, weekday, weekly_time}));
  auto row = GetBaseSetParameters();
  if (!row.ok()) return std::move(row).TakeError();
  row->is_auto_back_every_day = daily;
  row->is_auto_back_every_week = weekly;
  row->time_of_every_day_backup = daily_time;
  row->time_of_every_week_backup = weekly_time;
  row->week_of_every_week_backup = weekday;
  if (row->id == 0) return InsertSettingsRow(*DB, *row);
  // Only the five schedule columns are written, so a last_back_date stored by a backup since the
  // read is not overwritten.
  auto columns = dal::PickColumns(
      *row, {"is_auto_back_every_day", "is_auto_back_every_week", "time_of_every_day_backup",
             "time_of_every_week_backup", "week_of_every_week_backup"});
  if (!columns.ok()) return std::move(columns).TakeError();
  auto updated =
      dal::UpdateColumns<model::BaseSet>(*DB, *columns, "id = ?", dal::MakeArgs(row->id));
  if (!updated.ok()) return std::move(updated).TakeError();
  return common::Ok();
}

common::Status DatabaseBackupService::UpdateLastBackupDateTime(const datetime::Datetime& time) {
  auto row = GetBaseSetParameters();
  if (!row.ok()) return std::move(row).TakeError();
  if (row->id == 0) {
    row->last_back_date = time;
    return InsertSettingsRow(*DB, *row);
  }
  auto updated = dal::UpdateColumns<model::BaseSet>(*DB, {{"last_back_date", time.ToSql()}},
                                                    "id = ?", dal::MakeArgs(row->id));
  if (!updated.ok()) return std::move(updated).TakeError();
  return common::Ok();
}

void DatabaseBackupService::InitAutoBackup() {
  std::lock_guard lock(backup_mutex);
  if (current_schedule) current_schedule->Stop();
  auto schedule = std::make_shared<Schedule>();
  current_schedule = schedule;
  ++live_loops;
  // The thread gets copies of the schedule pointer and DB, not this service, so the service may
  // end first while the database handle must outlive the loop.
  std::thread(AutoBackupLoop, schedule, DB, milliseconds(tick_period_ms.load())).detach();
}

void DatabaseBackupService::StopAutoBackup() {
  {
    // The block frees backup_mutex before the wait below, since the loop needs it in IsCurrent.
    std::lock_guard lock(backup_mutex);
    if (current_schedule) current_schedule->Stop();
    current_schedule.reset();
  }
  // Waits at most 20 * 100 ms = 2 s; a longer backup goes on after the return.
  for (int i = 0; i < 20 && backup_running.load() == 1; ++i)
    std::this_thread::sleep_for(milliseconds(100));
}

void DatabaseBackupService::CheckAndBackup() {
  backup_running.exchange(1);
  // Stands before the early returns so that the flag drops on each way out.
  struct Reset {
    ~Reset() { backup_running.exchange(0); }
  } reset;
  if (DB == nullptr) return;
  auto settings = GetBaseSetParameters();
  if (!settings.ok()) return;
  // The count is fixed before the first backup, so two matching rules give two backups although
  // the first one updates last_back_date. A failed backup is dropped here.
  for (int due = DueBackups(*settings, Now()); due > 0; --due) (void)CreateBackup();
}

}  // namespace service
