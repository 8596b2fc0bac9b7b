#include "common/excel/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace excel {

DateKind DateKindOfBuiltinFormat(int id) {
  if ((id >= 14 && id <= 17) || id == 22) return id == 22 ? DateKind::kDateTime : DateKind::kDate;
  if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return DateKind::kTime;
  // East Asian built-ins: year/month/day forms and their time-of-day twins.
  if ((id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || (id >= 57 && id <= 58))
    return DateKind::kDate;
  if ((id >= 32 && id <= 35) || (id >= 55 && id <= 56)) return DateKind::kTime;
  return DateKind::kNone;
}

DateKind DateKindOfFormatCode(std::string_view code) {
  // Only the first section decides; later sections are for negatives, zero and text.
  bool year = false, month_or_minute = false, day = false, hour = false, second = false;
  for (size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (c == ';') break;
    if (c == '"') {
      size_t end = code.find('"', i + 1);
      if (end == std::string_view::npos) break;
      i = end;
      continue;
    }
    if (c == '\\' || c == '_' || c == '*') {
      ++i;  // the next character is literal text or padding
      continue;
    }
    if (c == '[') {
      size_t end = code.find(']', i + 1);
      if (end == std::string_view::npos) break;
      std::string_view inner = code.substr(i + 1, end - i - 1);
      // Elapsed time ([h], [mm], [ss]) is a time; colours and locale tags are not.
      if (!inner.empty() && (inner[0] == 'h' || inner[0] == 'H')) hour = true;
      if (!inner.empty() && (inner[0] == 's' || inner[0] == 'S')) second = true;
      if (!inner.empty() && inner.find_first_not_of("mM") == std::string_view::npos) hour = true;
      i = end;
      continue;
    }
    switch (c) {
      case 'y':
      case 'Y':
        year = true;
        break;
      case 'm':
      case 'M':
        month_or_minute = true;
        break;
      case 'd':
      case 'D':
        day = true;
        break;
      case 'h':
      case 'H':
        hour = true;
        break;
      case 's':
      case 'S':
        second = true;
        break;
      default:
        break;
    }
  }
  bool time = hour || second;
  bool date = year || day || (month_or_minute && !time);
  if (date && time) return DateKind::kDateTime;
  if (date) return DateKind::kDate;
  if (time) return DateKind::kTime;
  return DateKind::kNone;
}

std::string NumberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  if (value == 0) return "0";
  if (std::floor(value) == value && std::fabs(value) < 9e18) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), static_cast<int64_t>(value));
    return std::string(buf, end);
  }
  if (std::floor(value) == value && std::fabs(value) < 1e21) {
    char buf[32];
    int n = std::snprintf(buf, sizeof(buf), "%.0f", value);
    return std::string(buf, n);
  }
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), value);
  return std::string(buf, end);
}

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

std::string FormatDate(int64_t y, unsigned m, unsigned d) {
  char buf[32];
  int n = std::snprintf(buf, sizeof(buf), "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
  return std::string(buf, n);
}

std::string FormatTime(int64_t seconds_of_day) {
  char buf[16];
  int n = std::snprintf(buf, sizeof(buf), "%02lld:%02lld:%02lld",
                        static_cast<long long>(seconds_of_day / 3600),
                        static_cast<long long>(seconds_of_day / 60 % 60),
                        static_cast<long long>(seconds_of_day % 60));
  return std::string(buf, n);
}

}  // namespace

std::string SerialToText(double serial, DateKind kind, bool date1904) {
  // 2958465 is 9999-12-31; negative serials are not dates in either system.
  if (kind == DateKind::kNone || std::isnan(serial) || serial < 0 || serial >= 2958466)
    return NumberText(serial);
  // A date shows the day the serial falls in; a time rounds to the nearest second.
  int64_t total_seconds = kind == DateKind::kDate ? static_cast<int64_t>(std::floor(serial)) * 86400
                                                  : std::llround(serial * 86400.0);
  int64_t days = total_seconds / 86400;
  int64_t seconds = total_seconds % 86400;
  if (kind == DateKind::kTime) return FormatTime(seconds);
  // Serial 0 is 1900-01-00 and 60 the non-existent 1900-02-29 that the 1900 system keeps for
  // compatibility; days before it are one day later than a plain count from 1899-12-30.
  int64_t y;
  unsigned m, d;
  if (date1904) {
    CivilFromDays(days - 24107, y, m, d);  // 1970-01-01 is serial 24107 in the 1904 system
  } else if (days == 60) {
    y = 1900, m = 2, d = 29;
  } else if (days == 0) {
    y = 1900, m = 1, d = 0;
  } else {
    CivilFromDays(days - 25569 + (days < 60 ? 1 : 0), y, m, d);
  }
  std::string text = FormatDate(y, m, d);
  if (kind == DateKind::kDateTime) text += " " + FormatTime(seconds);
  return text;
}

std::string IsoDateCellText(std::string_view value) {
  // "2024-03-05", "2024-03-05T14:07:09", "2024-03-05T14:07:09.123Z" or a bare time "14:07:09".
  std::string_view date = value.substr(0, value.find('T'));
  if (date.size() == value.size() && value.find(':') != std::string_view::npos)
    return std::string(value.substr(0, 8));
  if (date.size() != 10) return std::string(value);
  if (date.size() == value.size()) return std::string(date);
  std::string_view time = value.substr(11, 8);
  if (time.size() < 8) return std::string(value);
  if (time == "00:00:00") return std::string(date);
  return std::string(date) + " " + std::string(time);
}

}  // namespace excel
