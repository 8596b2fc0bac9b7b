/*
 * Checks backup schedules, decides how many backups a check owes, and builds file names.
 * CheckSchedule and DueBackups read times through the same ParseTimeOfDay, so a time that passes
 * the check is one that can later match a minute. The functions work on their arguments alone and
 * keep no state.
 */
#include "app/service/database/backup_schedule.h"

#include <chrono>

namespace service {
namespace {

std::optional<int> TwoDigits(std::string_view text) {
  if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9')
    return std::nullopt;
  return (text[0] - '0') * 10 + (text[1] - '0');
}

bool IsWeekday(std::string_view text) {
  return text.size() == 1 && text[0] >= '1' && text[0] <= '7';
}

}  // namespace

// Splits at the first colon, which must follow one or two hour digits; "9:05" is padded to "09"
// and gives 9 * 60 + 5 = 545. Minutes need two digits, so "9:5" fails, and so does "12:30:" with
// its empty seconds. Seconds are checked but do not count in the result.
std::optional<int> ParseTimeOfDay(std::string_view text) {
  size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 2) return std::nullopt;
  std::string_view hour_text = text.substr(0, colon);
  std::string_view rest = text.substr(colon + 1);
  std::string_view minute_text = rest.substr(0, 2);
  std::string_view second_text;
  if (rest.size() > 2) {
    if (rest[2] != ':') return std::nullopt;
    second_text = rest.substr(3);
    if (!TwoDigits(second_text) || *TwoDigits(second_text) > 59) return std::nullopt;
  }
  std::optional<int> hour =
      TwoDigits(hour_text.size() == 1 ? "0" + std::string(hour_text) : std::string(hour_text));
  std::optional<int> minute = TwoDigits(minute_text);
  if (!hour || !minute || *minute > 59) return std::nullopt;
  // 24 passes only as exact midnight: "24:00:30" falls through to the hour limit below.
  if (*hour == 24 && *minute == 0 && (second_text.empty() || second_text == "00")) return 0;
  if (*hour > 23) return std::nullopt;
  return *hour * 60 + *minute;
}

common::Status CheckSchedule(const BackupSchedule& schedule) {
  if (schedule.daily && schedule.daily_time.empty())
    return common::MakeError("请选择每天备份的时间");
  if (!schedule.daily_time.empty() && !ParseTimeOfDay(schedule.daily_time))
    return common::MakeError("每天备份的时间无效：" + schedule.daily_time + "（应为 HH:MM）");
  if (schedule.weekly && schedule.weekday.empty()) return common::MakeError("请选择每周备份的日期");
  if (!schedule.weekday.empty() && !IsWeekday(schedule.weekday))
    return common::MakeError("每周备份的日期无效：" + schedule.weekday + "（应为 1 到 7）");
  if (schedule.weekly && schedule.weekly_time.empty())
    return common::MakeError("请选择每周备份的时间");
  if (!schedule.weekly_time.empty() && !ParseTimeOfDay(schedule.weekly_time))
    return common::MakeError("每周备份的时间无效：" + schedule.weekly_time + "（应为 HH:MM）");
  return common::Ok();
}

int DueBackups(const model::BaseSet& settings, const datetime::Datetime& now) {
  // A tick that came late must not back up twice in the same minute.
  if (settings.last_back_date && !settings.last_back_date->IsZero() &&
      now.Sub(*settings.last_back_date) < std::chrono::seconds(60))
    return 0;
  const int minute = now.Hour() * 60 + now.Minute();
  // Weekday() has Sunday as 0, the setting has it as "1".
  const std::string weekday = std::to_string(now.Weekday() + 1);
  int due = 0;
  // An unreadable time parses to nullopt, which equals no minute. A daily and a weekly rule that
  // both match 09:30 (minute 570) give 2.
  if (settings.is_auto_back_every_day &&
      ParseTimeOfDay(settings.time_of_every_day_backup) == minute)
    ++due;
  if (settings.is_auto_back_every_week && settings.week_of_every_week_backup == weekday &&
      ParseTimeOfDay(settings.time_of_every_week_backup) == minute)
    ++due;
  return due;
}

std::string BackupFileName(const datetime::Datetime& start, int attempt) {
  std::string name = start.Format("2006-01-02_150405");
  if (attempt > 0) name += "_" + std::to_string(attempt);
  return name + ".sql";
}

}  // namespace service
