#pragma once
// The rules of the automatic backup, free of the database and the clock: which saved schedules
// are accepted, when a check backs up, and how backup files are named.

#include <optional>
#include <string>
#include <string_view>

#include "app/model/system/base_set.h"
#include "framework/datetime/datetime.h"
#include "platform/result.h"

namespace service {

struct BackupSchedule {
  bool daily = false;
  bool weekly = false;
  std::string daily_time;   // "HH:MM"
  std::string weekday;      // "1" Sunday ... "7" Saturday
  std::string weekly_time;  // "HH:MM"
};

// The minute of the day of "HH:MM" (a one-digit hour and trailing ":SS" are accepted too);
// "24:00", which the client's picker offers, is midnight. Anything else gives nullopt.
std::optional<int> ParseTimeOfDay(std::string_view text);

// A schedule that is on needs its time (and weekday); every time and weekday given must be one,
// so that no saved schedule silently never runs.
common::Status CheckSchedule(const BackupSchedule& schedule);

// How many backups a check at now runs for the settings row: one for each rule that matches the
// minute (and weekday), none within 60 seconds after the last backup.
int DueBackups(const model::BaseSet& settings, const datetime::Datetime& now);

// "2025-03-07_093015.sql" for the start time; a name already taken in that second gets "_1",
// "_2", ... before ".sql" (attempt 1, 2, ...).
std::string BackupFileName(const datetime::Datetime& start, int attempt);

}  // namespace service
