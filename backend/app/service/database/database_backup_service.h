#pragma once
// Backups of the whole database with the dump tool into upFiles/backup, the list of backup files,
// the automatic-backup settings of the settings row, and the scheduler that checks them every
// 60 seconds.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/dto/database/backup_requests.h"
#include "app/model/system/base_set.h"
#include "app/service/database/backup_schedule.h"
#include "framework/dal/gorm.h"
#include "framework/datetime/datetime.h"
#include "platform/result.h"

namespace service {

class DatabaseBackupService {
 public:
  explicit DatabaseBackupService(dal::Gorm* db) : DB(db) {}

  // Dumps the database into a new file of the backup folder and records the time; gives the
  // file's name. Waits while another backup, restore or clearing runs. A failed dump removes
  // its own file; a failure to record the time keeps it.
  common::Result<std::string> CreateBackup();
  // Every file (not folder) of the backup folder, newest first (equal times by name); a missing
  // folder gives an empty list, a folder without files nullopt (answered as null).
  common::Result<std::optional<std::vector<dto::BackupFileResponse>>> GetBackupFiles();
  // The first settings row, or the empty record when the table has none.
  common::Result<model::BaseSet> GetBaseSetParameters();
  // Checks the schedule (CheckSchedule), then stores it in the first row, or in a new one.
  common::Status SaveAutoBackupParameters(bool daily, bool weekly, const std::string& daily_time,
                                          const std::string& weekday,
                                          const std::string& weekly_time);
  common::Status UpdateLastBackupDateTime(const datetime::Datetime& time);

  // Starts or restarts the scheduler; never fails.
  void InitAutoBackup();
  // Stops the scheduler and waits at most 2 seconds for a running check; harmless when never
  // started.
  void StopAutoBackup();
  // One scheduled check: the backups that the settings call for at the clock's time. Results
  // are dropped.
  void CheckAndBackup();

  dal::Gorm* DB;
};

// The time source of backups and of the schedule (the local time now); tests set their own. An
// empty function restores the real clock.
void SetBackupClock(std::function<datetime::Datetime()> clock);
// The scheduler's tick period (60 seconds); tests shorten it. Takes effect at the next start.
void SetBackupTickPeriod(std::chrono::milliseconds period);
// The scheduler loops alive now: one while the scheduler runs, also after any sequence of starts
// and stops once the checks they were running have ended; none after a stop.
int LiveBackupLoops();

}  // namespace service
