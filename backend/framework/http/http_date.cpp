/*
 * Turns UTC times into HTTP date text and back, with fixed English name tables in place of the
 * locale's. Parsing tries three layouts in turn, and the first that fits the whole text decides
 * the result. Month lookup and range checks then come together in one conversion, which can still
 * refuse the date.
 */
#include "framework/http/http_date.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace http {

namespace {

// Each view covers a whole literal, so data() is null-terminated, as the %s in FormatHttpDate
// needs.
constexpr std::array<std::string_view, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int MonthIndex(std::string_view name) {
  for (size_t i = 0; i < kMonths.size(); ++i)
    if (kMonths[i] == name) return static_cast<int>(i);
  // ToTime refuses this negative month, so callers pass it on unchecked.
  return -1;
}

std::optional<std::time_t> ToTime(int year, int month, int day, int hour, int minute, int second) {
  // Second 60 admits a leap second; timegm carries it into the next minute.
  if (month < 0 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    return std::nullopt;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // Reads the fields as UTC; mktime would apply the process time zone.
  return timegm(&tm);
}

}  // namespace

std::string FormatHttpDate(std::time_t time) {
  std::tm tm{};
  gmtime_r(&time, &tm);
  char text[40];
  std::snprintf(text, sizeof(text), "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday].data(),
                tm.tm_mday, kMonths[tm.tm_mon].data(), tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                tm.tm_sec);
  return text;
}

std::optional<std::time_t> ParseHttpDate(std::string_view text) {
  // sscanf needs a terminated string, which a view doesn't promise.
  std::string s(text);
  char month[4] = {};
  char zone[4] = {};
  // %n sets used only once the whole pattern has matched; comparing it with the length refuses
  // trailing text.
  int year = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
  // Sun, 06 Nov 1994 08:49:37 GMT
  if (std::sscanf(s.c_str(), "%*3[A-Za-z], %2d %3s %4d %2d:%2d:%2d %3s%n", &day, month, &year,
                  &hour, &minute, &second, zone, &used) == 7 &&
      used == static_cast<int>(s.size()) && std::string_view(zone) == "GMT")
    return ToTime(year, MonthIndex(month), day, hour, minute, second);
  // Sunday, 06-Nov-94 08:49:37 GMT
  if (std::sscanf(s.c_str(), "%*[A-Za-z], %2d-%3s-%2d %2d:%2d:%2d %3s%n", &day, month, &year, &hour,
                  &minute, &second, zone, &used) == 7 &&
      used == static_cast<int>(s.size()) && std::string_view(zone) == "GMT") {
    month[3] = '\0';
    // Two-digit years pivot at 70: 94 gives 1994, 69 gives 2069.
    return ToTime(year + (year < 70 ? 2000 : 1900), MonthIndex(std::string_view(month, 3)), day,
                  hour, minute, second);
  }
  // Sun Nov  6 08:49:37 1994
  if (std::sscanf(s.c_str(), "%*3s %3s %2d %2d:%2d:%2d %4d%n", month, &day, &hour, &minute, &second,
                  &year, &used) == 6 &&
      used == static_cast<int>(s.size()))
    return ToTime(year, MonthIndex(month), day, hour, minute, second);
  return std::nullopt;
}

}  // namespace http
