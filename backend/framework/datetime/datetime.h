#pragma once
// Dates and date-times as they travel between the web client, the program and MariaDB.
//
// A value is an instant (seconds and nanoseconds since the Unix epoch) together with the UTC
// offset it is shown in: the server's local zone, or a fixed offset taken over from an RFC 3339
// text ("Z" keeps a value in UTC, and it prints as that UTC clock time). The zero value is
// 0001-01-01 00:00:00 UTC; JSON writes it as null and SQL as NULL.
//
//   datetime::Datetime t = datetime::Datetime::Now();
//   datetime::Date d = datetime::Date::FromLocal(2024, 3, 5);
//   d.FormatDate();          // "2024-03-05"
//   t.FormatDatetime();      // "2024-03-05 14:07:09"
//
// `Date` (business dates) and `Datetime` (audit and log times) share every operation; they differ
// in how JSON writes and reads them.

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "framework/record/json_writer.h"
#include "framework/record/value_traits.h"
#include "framework/text/digits.h"
#include "platform/result.h"

namespace datetime {

// The representation shared by both types; use Date and Datetime instead.
struct Instant {
  static constexpr int64_t kZeroUnix = -62135596800;  // 0001-01-01 00:00:00 UTC

  int64_t unix_seconds = kZeroUnix;
  int32_t nanos = 0;   // 0..999999999
  int32_t offset = 0;  // seconds east of UTC in which the value is shown
  bool local = false;  // shown in the server's local zone (offset follows that zone)
};

// The calendar date and clock time of an instant in its own offset, as texts show it.
struct WallTime {
  int64_t year = 1;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Every calendar field of an instant in its own offset.
struct CivilTime : WallTime {
  int nanosecond = 0;
  int weekday = 1;   // 0 = Sunday
  int year_day = 1;  // 1..366
};

namespace detail {
Instant NowInstant();
// The date of each day comes from a per-thread table of the days met: every date of every row
// written passes here.
WallTime WallTimeOf(const Instant& t);
// Fields may lie outside their ranges; they are normalised (month 13 is January next year).
Instant LocalInstant(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                     int64_t second, int64_t nanosecond);
Instant UtcInstant(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                   int64_t second, int64_t nanosecond);
Instant UnixInstant(int64_t seconds, int64_t nanoseconds);
Instant ToLocal(const Instant& t);
CivilTime Civil(const Instant& t);
Instant AddNanos(const Instant& t, int64_t nanoseconds);
Instant AddDate(const Instant& t, int years, int months, int days);
Instant Midnight(const Instant& t);
std::chrono::nanoseconds Difference(const Instant& a, const Instant& b);
std::string Format(const Instant& t, std::string_view layout);

common::Result<Instant> ParseDate(std::string_view text);
common::Result<Instant> ParseDatetime(std::string_view text);
// A MariaDB DATE or DATETIME text in the local zone, the all-zero date as the zero value; false,
// with out unchanged, for any other text. Every date of every row read passes here.
bool ReadSql(std::string_view text, Instant& out);
// Why ReadSql refused a text: "无法将值转换为时间戳".
common::Error SqlRefusal();
// JSON and form reading: raw "" (two quote bytes) or null changes nothing.
common::Status ReadDate(std::string_view raw, Instant& out);
common::Status ReadDatetime(std::string_view raw, Instant& out);
}  // namespace detail

// The operations shared by Date and Datetime; Derived is the type that operations return.
template <class Derived>
class TimeValue {
 public:
  // The current time in the local zone.
  static Derived Now() { return Derived(detail::NowInstant()); }
  // A civil time in the local zone; out-of-range fields are normalised.
  static Derived FromLocal(int64_t year, int month, int day, int hour = 0, int minute = 0,
                           int second = 0, int nanosecond = 0) {
    return Derived(detail::LocalInstant(year, month, day, hour, minute, second, nanosecond));
  }
  // A civil time in UTC.
  static Derived FromUtc(int64_t year, int month, int day, int hour = 0, int minute = 0,
                         int second = 0, int nanosecond = 0) {
    return Derived(detail::UtcInstant(year, month, day, hour, minute, second, nanosecond));
  }
  // Seconds since the Unix epoch, shown in the local zone.
  static Derived FromUnix(int64_t seconds, int64_t nanoseconds = 0) {
    return Derived(detail::UnixInstant(seconds, nanoseconds));
  }
  // The same instant and zone under the other type.
  template <class Other>
  static Derived From(const TimeValue<Other>& other) {
    return Derived(other.instant());
  }
  // Reads a MariaDB DATE or DATETIME text in the local zone into this value; NULL and the
  // all-zero date give the zero value; anything else fails with "无法将值转换为时间戳" and leaves
  // the value as it was.
  common::Status ReadSqlText(const std::optional<std::string_view>& text) {
    if (!text) {
      t_ = Instant{};
      return common::Ok();
    }
    if (!detail::ReadSql(*text, t_)) return detail::SqlRefusal();
    return common::Ok();
  }

  bool IsZero() const { return t_.unix_seconds == Instant::kZeroUnix && t_.nanos == 0; }

  int64_t Unix() const { return t_.unix_seconds; }
  int64_t UnixMilli() const { return t_.unix_seconds * 1000 + t_.nanos / 1000000; }
  int OffsetSeconds() const { return t_.offset; }
  bool IsLocal() const { return t_.local; }
  CivilTime Fields() const { return detail::Civil(t_); }
  int64_t Year() const { return Fields().year; }
  int Month() const { return Fields().month; }
  int Day() const { return Fields().day; }
  int Hour() const { return Fields().hour; }
  int Minute() const { return Fields().minute; }
  int Nanosecond() const { return t_.nanos; }
  int Weekday() const { return Fields().weekday; }

  Derived Local() const { return Derived(detail::ToLocal(t_)); }
  Derived Add(std::chrono::nanoseconds d) const { return Derived(detail::AddNanos(t_, d.count())); }
  // Calendar arithmetic in the value's zone, normalised like FromLocal (Jan 31 + 1 month is
  // Mar 2 or 3).
  Derived AddDate(int years, int months, int days) const {
    return Derived(detail::AddDate(t_, years, months, days));
  }
  // 00:00:00 of the same day in the value's zone.
  Derived Midnight() const { return Derived(detail::Midnight(t_)); }
  // this - earlier, saturated at the limits of the nanosecond count.
  template <class Other>
  std::chrono::nanoseconds Sub(const TimeValue<Other>& earlier) const {
    return detail::Difference(t_, earlier.instant());
  }

  // "2024-03-05" in the value's zone.
  std::string FormatDate() const { return detail::Format(t_, "2006-01-02"); }
  // "2024-03-05 14:07:09" in the value's zone.
  std::string FormatDatetime() const { return detail::Format(t_, "2006-01-02 15:04:05"); }
  // Layout elements as in Go: 2006 01 02 15 04 05, .000 .000000 .000000000, Z07:00 -07:00;
  // every other character is copied.
  std::string Format(std::string_view layout) const { return detail::Format(t_, layout); }

  // The SQL value: zero gives NULL, anything else the local 'YYYY-MM-DD HH:MM:SS'.
  record::SqlValue ToSql() const {
    if (IsZero()) return record::SqlNull{};
    return detail::Format(detail::ToLocal(t_), "2006-01-02 15:04:05");
  }

  const Instant& instant() const { return t_; }

  // Instants are compared; the zone does not matter.
  friend bool operator==(const TimeValue& a, const TimeValue& b) {
    return a.t_.unix_seconds == b.t_.unix_seconds && a.t_.nanos == b.t_.nanos;
  }
  friend std::strong_ordering operator<=>(const TimeValue& a, const TimeValue& b) {
    if (auto c = a.t_.unix_seconds <=> b.t_.unix_seconds; c != 0) return c;
    return a.t_.nanos <=> b.t_.nanos;
  }

 protected:
  TimeValue() = default;
  explicit TimeValue(const Instant& t) : t_(t) {}
  Instant t_;
};

// A business date (contract, record dates). JSON "YYYY-MM-DD".
class Date : public TimeValue<Date> {
 public:
  Date() = default;
  explicit Date(const Instant& t) : TimeValue(t) {}

  // Strict "YYYY-MM-DD" (no missing leading zeros) at local midnight.
  static common::Result<Date> Parse(std::string_view text);
  // JSON and form reading: `raw` is the JSON text of the value ("2024-03-05" with its quotes) or
  // a form value. "" and null leave the value as it was, as does any failure.
  common::Status ReadText(std::string_view raw) { return detail::ReadDate(raw, t_); }
  // JSON writing: null for zero, else "YYYY-MM-DD".
  nlohmann::ordered_json ToJson() const;
};

// An audit or log time (creation, update, sign-in...). JSON "YYYY-MM-DD HH:MM:SS".
class Datetime : public TimeValue<Datetime> {
 public:
  Datetime() = default;
  explicit Datetime(const Instant& t) : TimeValue(t) {}

  // "YYYY-MM-DD HH:MM:SS" in the local zone, or RFC 3339 (its offset becomes the zone); a
  // fraction of a second may follow the seconds.
  static common::Result<Datetime> Parse(std::string_view text);
  // JSON and form reading, with the forms of Parse, bare or in double quotes. "" and null leave
  // the value as it was, as does any failure.
  common::Status ReadText(std::string_view raw) { return detail::ReadDatetime(raw, t_); }
  // JSON writing: null for zero, else "YYYY-MM-DD HH:MM:SS".
  nlohmann::ordered_json ToJson() const;
};

}  // namespace datetime

namespace record {

namespace detail {
template <class T>
struct TimeValueTraits {
  static void ToJson(const T& v, nlohmann::ordered_json& out) { out = v.ToJson(); }
  // Four-digit years (all that the database holds) are printed digit by digit, without the
  // layout formatter; the rest go through it.
  static void WriteJson(const T& v, JsonWriter& w) {
    if (v.IsZero()) return w.Null();
    constexpr bool kDateOnly = std::is_same_v<T, datetime::Date>;
    const datetime::WallTime c = datetime::detail::WallTimeOf(v.instant());
    if (c.year < 0 || c.year > 9999)
      return w.String(kDateOnly ? v.FormatDate() : v.FormatDatetime());
    // Digits and separators need no escaping: the text goes out with its quotes as it is.
    char text[21];
    const auto put = [&](int at, int64_t value, int digits) {
      text::PutDigits(text + at, static_cast<uint64_t>(value), digits);
    };
    text[0] = '"';
    put(1, c.year, 4);
    text[5] = '-';
    put(6, c.month, 2);
    text[8] = '-';
    put(9, c.day, 2);
    if constexpr (!kDateOnly) {
      text[11] = ' ';
      put(12, c.hour, 2);
      text[14] = ':';
      put(15, c.minute, 2);
      text[17] = ':';
      put(18, c.second, 2);
    }
    const int length = kDateOnly ? 11 : 20;
    text[length] = '"';
    w.Fragment(std::string_view(text, length + 1));
  }
  static common::Status FromJson(const nlohmann::json& in, T& out) {
    return out.ReadText(in.dump());
  }
  static SqlValue ToSql(const T& v) { return v.ToSql(); }
  static common::Status FromSql(const std::optional<std::string_view>& text, T& out) {
    return out.ReadSqlText(text);
  }
  // An empty form value (an unset filter) leaves the value as it was.
  static common::Status FromText(std::string_view text, T& out) {
    if (text.empty()) return common::Ok();
    return out.ReadText(text);
  }
};
}  // namespace detail

template <>
struct ValueTraits<datetime::Date> : detail::TimeValueTraits<datetime::Date> {
  static constexpr std::string_view kTypeName = "日期（yyyy-MM-dd）";
};

template <>
struct ValueTraits<datetime::Datetime> : detail::TimeValueTraits<datetime::Datetime> {
  static constexpr std::string_view kTypeName = "日期时间（yyyy-MM-dd HH:mm:ss）";
};

}  // namespace record
