#pragma once
// The backup service. For now it runs the automatic-backup scheduler loop, woken every 60
// seconds; the schedule check itself comes with the database maintenance pages.

#include "framework/dal/gorm.h"

namespace service {

class DatabaseBackupService {
 public:
  explicit DatabaseBackupService(dal::Gorm* db) : DB(db) {}

  // Starts or restarts the scheduler; never fails.
  void InitAutoBackup();
  // Stops the scheduler and waits at most 2 seconds for a running check; harmless when never
  // started.
  void StopAutoBackup();

  dal::Gorm* DB;
};

}  // namespace service
