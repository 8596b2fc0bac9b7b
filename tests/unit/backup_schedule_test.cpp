// The rules of the automatic backup without database or clock: accepted schedules, when a check
// backs up, backup file names, and which restore names are accepted.
#include <gtest/gtest.h>

#include <string>

#include "app/model/system/base_set.h"
#include "app/service/database/backup_schedule.h"
#include "app/service/database/database_restore_service.h"
#include "framework/datetime/datetime.h"

namespace {

using datetime::Datetime;
using service::BackupSchedule;

// The result is the minute of the day: 08:05 is 8 * 60 + 5 = 485 and 23:59 is 1439. 24:00 wraps to
// 0, but 24:01 is refused. The hour may have one digit, the minute needs two, and seconds are
// checked although they do not count: 12:00:61 is refused.
TEST(BackupTimeOfDay, ReadsTimesAndMidnightAsTwentyFour) {
  struct Case {
    const char* text;
    int minute;  // -1: refused
  } cases[] = {
      {"00:00", 0},      {"08:05", 485},  {"8:05", 485},    {"23:59", 1439}, {"24:00", 0},
      {"12:30:00", 750}, {"24:00:00", 0}, {"24:01", -1},    {"25:00", -1},   {"12:60", -1},
      {"12:5", -1},      {"1205", -1},    {"", -1},         {" 12:00", -1},  {"12:00 ", -1},
      {"ab:cd", -1},     {"123:00", -1},  {"12:00:61", -1}, {"12:00:", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto minute = service::ParseTimeOfDay(c.text);
    // The -1 exists only in this table; the parser itself answers a refusal with an empty
    // optional.
    if (c.minute < 0) {
      EXPECT_FALSE(minute.has_value());
    } else {
      ASSERT_TRUE(minute.has_value());
      EXPECT_EQ(*minute, c.minute);
    }
  }
}

// A rule that is switched on needs its time, and the weekly one its weekday too. A time that is
// present must be readable even when its rule is off: "noon" is refused with daily set to false,
// while an empty text passes there.
TEST(BackupScheduleCheck, RefusesSchedulesThatCouldNeverRun) {
  // The parameters keep each switch beside its own texts, whereas BackupSchedule has both switches
  // first. The reordering happens here, so the rows below must follow the lambda's order.
  auto schedule = [](bool daily, const char* daily_time, bool weekly, const char* weekday,
                     const char* weekly_time) {
    return BackupSchedule{daily, weekly, daily_time, weekday, weekly_time};
  };
  struct Case {
    BackupSchedule schedule;
    const char* error;  // empty: accepted
  } cases[] = {
      {schedule(false, "", false, "", ""), ""},
      {schedule(true, "24:00", false, "", ""), ""},
      {schedule(false, "08:00", false, "", ""), ""},
      {schedule(false, "", true, "7", "23:55"), ""},
      {schedule(true, "", false, "", ""), "请选择每天备份的时间"},
      {schedule(true, "25:00", false, "", ""), "每天备份的时间无效：25:00（应为 HH:MM）"},
      {schedule(false, "noon", false, "", ""), "每天备份的时间无效：noon（应为 HH:MM）"},
      {schedule(false, "", true, "", "10:00"), "请选择每周备份的日期"},
      {schedule(false, "", true, "8", "10:00"), "每周备份的日期无效：8（应为 1 到 7）"},
      {schedule(false, "", true, "1", ""), "请选择每周备份的时间"},
      {schedule(false, "", true, "1", "9"), "每周备份的时间无效：9（应为 HH:MM）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.schedule.daily_time) + "|" + c.schedule.weekday + "|" +
                 c.schedule.weekly_time);
    auto checked = service::CheckSchedule(c.schedule);
    if (*c.error == '\0') {
      EXPECT_TRUE(checked.ok()) << checked.error();
    } else {
      ASSERT_FALSE(checked.ok());
      EXPECT_EQ(checked.error(), c.error);
    }
  }
}

// Fills only the five schedule columns. The date of the last backup is left as the model makes it,
// and the test that needs one sets it.
model::BaseSet Settings(bool daily, const char* daily_time, bool weekly, const char* weekday,
                        const char* weekly_time) {
  model::BaseSet row;
  row.is_auto_back_every_day = daily;
  row.time_of_every_day_backup = daily_time;
  row.is_auto_back_every_week = weekly;
  row.week_of_every_week_backup = weekday;
  row.time_of_every_week_backup = weekly_time;
  return row;
}

// Only hour and minute are compared, so 23:55:30 matches "23:55". The result is a count, not a
// flag: with both rules matching it is 2. Stored text that is no time, or a missing weekday, gives
// 0 instead of an error.
TEST(BackupDue, DailyAndWeeklyRulesMatchTheMinute) {
  // 2026-01-03 is a Saturday ("7"), 2026-01-04 a Sunday ("1").
  const Datetime saturday = Datetime::FromLocal(2026, 1, 3, 23, 55, 30);
  const Datetime sunday_midnight = Datetime::FromLocal(2026, 1, 4, 0, 0, 10);
  struct Case {
    const char* name;
    model::BaseSet settings;
    Datetime now;
    int due;
  } cases[] = {
      {"daily at its minute", Settings(true, "23:55", false, "", ""), saturday, 1},
      {"daily off", Settings(false, "23:55", false, "", ""), saturday, 0},
      {"daily other minute", Settings(true, "23:54", false, "", ""), saturday, 0},
      {"daily without leading zero", Settings(true, "0:00", false, "", ""), sunday_midnight, 1},
      {"24:00 is midnight", Settings(true, "24:00", false, "", ""), sunday_midnight, 1},
      {"weekly Saturday is 7", Settings(false, "", true, "7", "23:55"), saturday, 1},
      {"weekly Sunday is 1", Settings(false, "", true, "1", "23:55"), saturday, 0},
      {"weekly 24:00 on Sunday", Settings(false, "", true, "1", "24:00"), sunday_midnight, 1},
      {"weekly without weekday", Settings(false, "", true, "", "23:55"), saturday, 0},
      {"both match: two backups", Settings(true, "23:55", true, "7", "23:55"), saturday, 2},
      {"stored text that is no time", Settings(true, "late", false, "", ""), saturday, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(service::DueBackups(c.settings, c.now), c.due);
  }
}

// At 08:00:50 a backup from 08:00:10 is 40 seconds old and blocks the next one. One from 07:59:50
// is exactly 60 seconds old and no longer does, so the limit itself is outside the pause. Without
// any earlier backup nothing blocks.
TEST(BackupDue, NoSecondBackupWithinSixtySecondsOfTheLast) {
  const Datetime now = Datetime::FromLocal(2026, 1, 5, 8, 0, 50);
  model::BaseSet settings = Settings(true, "08:00", false, "", "");
  settings.last_back_date = Datetime::FromLocal(2026, 1, 5, 8, 0, 10);
  EXPECT_EQ(service::DueBackups(settings, now), 0);
  settings.last_back_date = Datetime::FromLocal(2026, 1, 5, 7, 59, 50);
  EXPECT_EQ(service::DueBackups(settings, now), 1);
  settings.last_back_date.reset();
  EXPECT_EQ(service::DueBackups(settings, now), 1);
}

// The second argument counts the names already tried: 0 adds nothing and 2 adds "_2".
TEST(BackupFileName, NamedByTheStartSecondWithASuffixWhenTaken) {
  const Datetime start = Datetime::FromLocal(2025, 3, 7, 9, 30, 15);
  EXPECT_EQ(service::BackupFileName(start, 0), "2025-03-07_093015.sql");
  EXPECT_EQ(service::BackupFileName(start, 2), "2025-03-07_093015_2.sql");
}

// Dots are refused only when they are the whole name, so "a..b" passes while ".." does not. Both
// kinds of slash are refused, whatever the platform's own separator is.
TEST(RestoreName, OnlyBareFileNames) {
  for (const char* good : {"2025-03-07_093015.sql", "x", "a..b"}) {
    SCOPED_TRACE(good);
    EXPECT_TRUE(service::IsBareFileName(good));
  }
  for (const char* bad : {"", ".", "..", "../x.sql", "sub/x.sql", "sub\\x.sql", "/x.sql"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(service::IsBareFileName(bad));
  }
}

}  // namespace
