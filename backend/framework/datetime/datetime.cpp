/*
 * Turns calendar fields into instants and back, parses and prints them by Go-style layouts, and
 * reads the texts of JSON, forms and MariaDB. On the way in, Normalise folds the fields into a
 * WallClock, from which FromWallInLocal or FromWallWithOffset subtracts an offset to get the
 * Instant. On the way out, WallTimeOf adds the stored offset and splits the sum into date and
 * clock, which Civil extends and Format prints. Zone offsets, local day starts and civil dates are
 * kept in per-thread tables without a lock or an expiry, so the process's time zone must stay the
 * same once dates have been handled.
 */
#include "framework/datetime/datetime.h"

#include <time.h>

#include <array>
#include <cstdio>
#include <limits>

#include "framework/text/go_quote.h"

namespace datetime {
namespace {

constexpr int64_t kNanosPerSecond = 1000000000;
constexpr int64_t kSecondsPerDay = 86400;

// Rounds down where C++ division rounds toward zero: -1 / 86400 is 0, but FloorDiv(-1, 86400) is
// -1, which puts the last second of 1969 on day -1. b must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
// For a positive b the result lies in 0..b-1 even when a is negative: FloorMod(-1, 512) is 511.
int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March here, so January and February belong to the year before and a
  // leap day comes last, where it shifts no other month.
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0 for March, 31
  // for April, 306 for January.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 Gregorian years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
  // For 1970-01-01 era is 4 and doe is 135080, so 584388 + 135080 - 719468 gives 0.
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil. Day 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, hence 1
// January of 369 + 1600 + 1 = 1970.
void CivilFromDays(int64_t z, int64_t& year, int& month, int& day) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. The last term matters only on the final day of
  // an era: doe 146096 would otherwise give year 400 instead of 399.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = yoe + era * 400 + (month <= 2);
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// month must be 1..12, since it indexes the table; the parsers check the month before they call
// this.
int DaysIn(int month, int64_t year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Seconds east of UTC of the local zone at an instant, as the C library tells it.
int32_t ZoneOffsetAt(int64_t unix_seconds) {
  time_t t = static_cast<time_t>(unix_seconds);
  struct tm tm {};
  // An instant that the C library cannot break down is treated as UTC.
  if (localtime_r(&t, &tm) == nullptr) return 0;
  return static_cast<int32_t>(tm.tm_gmtoff);
}

// What a thread worked out for the days it met, each in the slot of its day number modulo the
// table's size: the dates of every row read and written go through such tables, and a day is
// worked out again only after another day 512 days away took its slot.
template <class Value>
class DayMemory {
 public:
  // The value kept for day, or null.
  const Value* Find(int64_t day) const {
    const Slot& slot = SlotOf(day);
    // Days 512 apart share a slot, so the stored day number must match before the value counts.
    return slot.day == day ? &slot.value : nullptr;
  }
  // Replaces whatever day held the slot. The reference points into the table and shows another
  // day's value once a later Keep takes the same slot.
  const Value& Keep(int64_t day, const Value& value) {
    Slot& slot = SlotOf(day);
    slot = Slot{day, value};
    return slot.value;
  }

 private:
  static constexpr size_t kDays = 512;
  struct Slot {
    // Marks an empty slot: a day number made by dividing seconds by 86400 can never be this small.
    int64_t day = std::numeric_limits<int64_t>::min();
    Value value{};
  };
  // FloorMod keeps the index in range for days before 1970 too: day -1 uses slot 511, where plain
  // % would give a negative index.
  Slot& SlotOf(int64_t day) { return slots_[static_cast<size_t>(FloorMod(day, kDays))]; }
  const Slot& SlotOf(int64_t day) const {
    return slots_[static_cast<size_t>(FloorMod(day, kDays))];
  }

  std::array<Slot, kDays> slots_;
};

// Seconds east of UTC of the local zone at an instant. localtime_r takes one lock for the whole
// process, which every row's dates went through three times, so each thread keeps the offsets
// of the days it met. A day whose first and last second share an offset has no change of zone
// within it (no zone changes twice in a day); a day with a change is always asked afresh.
int32_t LocalOffsetAt(int64_t unix_seconds) {
  thread_local DayMemory<int32_t> offsets;
  // The table is keyed by UTC day, so the two probes below are the first and last second of that
  // UTC day.
  const int64_t day = FloorDiv(unix_seconds, kSecondsPerDay);
  if (const int32_t* known = offsets.Find(day)) return *known;
  const int32_t first = ZoneOffsetAt(day * kSecondsPerDay);
  const int32_t last = ZoneOffsetAt(day * kSecondsPerDay + kSecondsPerDay - 1);
  // The offset depends on the time of day here, so it is asked for the exact second and not kept;
  // a kept value would be wrong for part of the day.
  if (first != last) return ZoneOffsetAt(unix_seconds);
  return offsets.Keep(day, first);
}

// A civil time given as seconds counted as if it were UTC, plus nanoseconds.
struct WallClock {
  // May be negative, for times before 1970; Normalise leaves nanos in 0..999999999.
  int64_t seconds = 0;
  int64_t nanos = 0;
};

// Accepts fields outside their ranges and carries the excess upward. Month 14 of 2023 has month0
// 13, which adds one year and leaves index 1: February 2024.
WallClock Normalise(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                    int64_t second, int64_t nanosecond) {
  const int64_t month0 = month - 1;
  year += FloorDiv(month0, 12);
  // Days are counted on from the first of the month, so day 31 of February 2024 becomes 2 March
  // and day 0 becomes the last day of the month before.
  const int64_t days = DaysFromCivil(year, FloorMod(month0, 12) + 1, 1) + (day - 1);
  WallClock w;
  w.seconds = days * kSecondsPerDay + hour * 3600 + minute * 60 + second +
              FloorDiv(nanosecond, kNanosPerSecond);
  // Together with the carry above, -1 nanosecond becomes one second less and 999999999
  // nanoseconds.
  w.nanos = FloorMod(nanosecond, kNanosPerSecond);
  return w;
}

// Takes the wall reading itself as a first guess at the instant, then corrects the offset once.
// Suppose a zone moves from +3600 to +7200 at instant 10000: wall 13000 first finds 7200 and
// instant 5800, where 3600 applies, so the answer becomes 9400, and 9400 + 3600 is 13000 again.
Instant FromWallInLocal(const WallClock& w) {
  // The offset that applies at the resulting instant, not at the wall-clock reading.
  const int32_t first = LocalOffsetAt(w.seconds);
  int64_t at = w.seconds - first;
  const int32_t second = LocalOffsetAt(at);
  int32_t offset = second;
  if (second != first) {
    at = w.seconds - second;
    // Asked again because the corrected instant can land across the change. In the zone above,
    // wall 15000 is a reading the clocks skip: it ends at instant 11400 with offset 7200 and is
    // shown as 18600.
    offset = LocalOffsetAt(at);
  }
  Instant t;
  t.unix_seconds = at;
  t.nanos = static_cast<int32_t>(w.nanos);
  t.offset = offset;
  t.local = true;
  return t;
}

// The start of a local calendar day (days counted from 1970-01-01), as FromWallInLocal gives it;
// kept per thread, since it takes two offset look-ups.
Instant LocalDayStart(int64_t wall_day) {
  struct Start {
    int64_t unix_seconds = 0;
    int32_t offset = 0;
  };
  thread_local DayMemory<Start> starts;
  const Start* start = starts.Find(wall_day);
  if (start == nullptr) {
    const Instant t = FromWallInLocal(WallClock{wall_day * kSecondsPerDay, 0});
    start = &starts.Keep(wall_day, Start{t.unix_seconds, t.offset});
  }
  // nanos keeps its default of 0. The values are copied out of the slot, so the result does not
  // depend on later changes to the table.
  Instant t;
  t.unix_seconds = start->unix_seconds;
  t.offset = start->offset;
  t.local = true;
  return t;
}

// One subtraction is enough as the offset is fixed: 05:30 at +08:00 is 21:30 UTC of the day
// before. ParseLayout may still mark the result local afterwards.
Instant FromWallWithOffset(const WallClock& w, int32_t offset) {
  Instant t;
  t.unix_seconds = w.seconds - offset;
  t.nanos = static_cast<int32_t>(w.nanos);
  t.offset = offset;
  t.local = false;
  return t;
}

// The wall clock of t in its own zone, rebuilt with changed fields, in the same zone.
Instant Rebuild(const Instant& t, const WallClock& w) {
  // A local value gets its offset looked up anew, because the changed date may lie on the other
  // side of a zone change; a fixed offset is carried over.
  return t.local ? FromWallInLocal(w) : FromWallWithOffset(w, t.offset);
}

// Digits by hand: snprintf showed up in every answer that carries dates.
void AppendPadded(std::string& out, int64_t value, int width) {
  // width is a minimum number of digits and does not count the sign: -5 with width 4 gives
  // "-0005", and 12345 with width 4 is printed whole.
  uint64_t magnitude = static_cast<uint64_t>(value);
  if (value < 0) {
    out += '-';
    // Negated as unsigned, which is defined even for the smallest int64_t, whose positive value
    // does not fit the signed type.
    magnitude = 0 - magnitude;
  }
  // Filled from the last digit to the first and emptied backwards below; a 64-bit magnitude needs
  // at most 20 digits.
  char buf[24];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  for (int pad = width - n; pad > 0; --pad) out += '0';
  while (n > 0) out += buf[--n];
}

// Splits the absolute value, so the sign applies to hours and minutes together: -12600 is 210
// minutes and prints as "-03:30". Seconds of an offset are dropped.
void AppendOffset(std::string& out, int32_t offset) {
  out += offset < 0 ? '-' : '+';
  const int32_t minutes = (offset < 0 ? -offset : offset) / 60;
  AppendPadded(out, minutes / 60, 2);
  out += ':';
  AppendPadded(out, minutes % 60, 2);
}

// ---- Layout-driven parsing (the subset of Go's layouts used by the readers) ----

enum class Element {
  kNone,
  kLongYear,    // 2006
  kZeroMonth,   // 01
  kZeroDay,     // 02
  kHour,        // 15
  kZeroMinute,  // 04
  kZeroSecond,  // 05
  kIsoColonTz,  // Z07:00
  kColonTz,     // -07:00
  kFraction3,   // .000
  kFraction6,   // .000000
  kFraction9,   // .000000000
};

// Prefix, element text and suffix joined give the layout again. They are views into it, so the
// layout's characters must outlive the chunk.
struct Chunk {
  std::string_view prefix;
  Element element = Element::kNone;
  std::string_view element_text;
  std::string_view suffix;
};

// Finds the leftmost element. "2006-01-02" yields an empty prefix, 2006 and the suffix "-01-02";
// the next call yields the prefix "-", 01 and "-02". A literal that looks like an element, such as
// "15", is taken as that element.
Chunk NextChunk(std::string_view layout) {
  struct Token {
    std::string_view text;
    Element element;
  };
  // At one position the first match wins, so longer fractions must stand before shorter ones:
  // ".000" would otherwise match the start of ".000000000".
  static constexpr Token kTokens[] = {
      {"2006", Element::kLongYear},        {"01", Element::kZeroMonth},
      {"02", Element::kZeroDay},           {"15", Element::kHour},
      {"04", Element::kZeroMinute},        {"05", Element::kZeroSecond},
      {"Z07:00", Element::kIsoColonTz},    {"-07:00", Element::kColonTz},
      {".000000000", Element::kFraction9}, {".000000", Element::kFraction6},
      {".000", Element::kFraction3},
  };
  for (size_t i = 0; i < layout.size(); ++i) {
    for (const Token& token : kTokens) {
      if (layout.substr(i, token.text.size()) == token.text) {
        return {layout.substr(0, i), token.element, layout.substr(i, token.text.size()),
                layout.substr(i + token.text.size())};
      }
    }
  }
  return {layout, Element::kNone, {}, {}};
}

// False past the end as well, so callers can probe ahead without checking the length.
bool IsDigit(std::string_view s, size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// One or two digits; fixed demands two.
bool GetNum(std::string_view& value, bool fixed, int& out) {
  // On failure neither value nor out changes. The range of the number is left to the caller.
  if (!IsDigit(value, 0)) return false;
  if (!IsDigit(value, 1)) {
    if (fixed) return false;
    out = value[0] - '0';
    value.remove_prefix(1);
    return true;
  }
  out = (value[0] - '0') * 10 + (value[1] - '0');
  value.remove_prefix(2);
  return true;
}

// Digits after the separator of a fraction; beyond nine digits they are read and ignored.
int32_t FractionNanos(std::string_view digits) {
  int64_t ns = 0;
  // Absent digits count as zeros, which scales the fraction to nanoseconds: "25" gives 250000000.
  // The characters must already be known to be digits.
  for (size_t i = 0; i < 9; ++i) ns = ns * 10 + (i < digits.size() ? digits[i] - '0' : 0);
  return static_cast<int32_t>(ns);
}

// Walks layout and value together: each round matches the literal prefix, then consumes one
// element from the value. Fields that the layout does not name keep their defaults, so a date
// alone gives midnight.
common::Result<Instant> ParseLayout(std::string_view layout, std::string_view value) {
  const std::string_view full_layout = layout;
  const std::string_view full_value = value;
  int64_t year = 1;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int32_t nanos = 0;
  // Kept apart from offset so that "Z" stays a fixed UTC value, while "+00:00" becomes local on a
  // server whose zone is at offset 0.
  bool utc = false;
  std::optional<int32_t> offset;

  auto bad = [&](std::string_view rest, std::string_view element) {
    return common::MakeError("parsing time " + text::GoQuote(full_value) + " as " +
                             text::GoQuote(full_layout) + ": cannot parse " + text::GoQuote(rest) +
                             " as " + text::GoQuote(element));
  };
  auto out_of_range = [&](std::string_view what) {
    return common::MakeError("parsing time " + text::GoQuote(full_value) + ": " +
                             std::string(what) + " out of range");
  };

  while (true) {
    Chunk chunk = NextChunk(layout);
    if (value.substr(0, chunk.prefix.size()) != chunk.prefix) return bad(value, chunk.prefix);
    value.remove_prefix(chunk.prefix.size());
    if (chunk.element == Element::kNone) {
      // The layout is used up, so whatever remains of the value is an error.
      if (!value.empty()) {
        return common::MakeError("parsing time " + text::GoQuote(full_value) +
                                 ": extra text: " + text::GoQuote(value));
      }
      break;
    }
    layout = chunk.suffix;
    // Error texts quote the value from the start of the element that failed.
    const std::string_view hold = value;
    switch (chunk.element) {
      case Element::kLongYear: {
        if (value.size() < 4) return bad(hold, chunk.element_text);
        year = 0;
        for (int i = 0; i < 4; ++i) {
          if (!IsDigit(value, i)) return bad(hold, chunk.element_text);
          year = year * 10 + (value[i] - '0');
        }
        value.remove_prefix(4);
        break;
      }
      case Element::kZeroMonth:
        if (!GetNum(value, true, month)) return bad(hold, chunk.element_text);
        if (month < 1 || month > 12) return out_of_range("month");
        break;
      case Element::kZeroDay:
        // Checked against the month once the whole value is read.
        if (!GetNum(value, true, day)) return bad(hold, chunk.element_text);
        break;
      case Element::kHour:
        // The one number that may have a single digit: "7:05:09" is read as hour 7.
        if (!GetNum(value, false, hour)) return bad(hold, chunk.element_text);
        if (hour >= 24) return out_of_range("hour");
        break;
      case Element::kZeroMinute:
        if (!GetNum(value, true, minute)) return bad(hold, chunk.element_text);
        if (minute >= 60) return out_of_range("minute");
        break;
      case Element::kZeroSecond: {
        if (!GetNum(value, true, second)) return bad(hold, chunk.element_text);
        if (second >= 60) return out_of_range("second");
        // A fraction may follow the seconds even when the layout has none.
        Chunk next = NextChunk(layout);
        const bool layout_has_fraction =
            next.prefix.empty() &&
            (next.element == Element::kFraction3 || next.element == Element::kFraction6 ||
             next.element == Element::kFraction9);
        // When the layout has its own fraction, the next round reads it. Otherwise "09.25" or
        // "09,25" is consumed here; a separator without a digit stays in the value and fails the
        // next match.
        if (!layout_has_fraction && value.size() >= 2 && (value[0] == '.' || value[0] == ',') &&
            IsDigit(value, 1)) {
          size_t n = 1;
          while (IsDigit(value, n)) ++n;
          nanos = FractionNanos(value.substr(1, n - 1));
          value.remove_prefix(n);
        }
        break;
      }
      case Element::kFraction3:
      case Element::kFraction6:
      case Element::kFraction9: {
        // The element text includes its dot, so ".000" asks for exactly three digits.
        const size_t digits = chunk.element_text.size() - 1;
        if (value.size() < digits + 1 || value[0] != '.') return bad(hold, chunk.element_text);
        for (size_t i = 1; i <= digits; ++i)
          if (!IsDigit(value, i)) return bad(hold, chunk.element_text);
        nanos = FractionNanos(value.substr(1, digits));
        value.remove_prefix(digits + 1);
        break;
      }
      case Element::kIsoColonTz:
      case Element::kColonTz: {
        // A literal Z is accepted only for Z07:00; both elements share the numeric form below.
        if (chunk.element == Element::kIsoColonTz && !value.empty() && value[0] == 'Z') {
          value.remove_prefix(1);
          utc = true;
          break;
        }
        if (value.size() < 6 || (value[0] != '+' && value[0] != '-') || !IsDigit(value, 1) ||
            !IsDigit(value, 2) || value[3] != ':' || !IsDigit(value, 4) || !IsDigit(value, 5))
          return bad(hold, chunk.element_text);
        const int hh = (value[1] - '0') * 10 + (value[2] - '0');
        const int mm = (value[4] - '0') * 10 + (value[5] - '0');
        if (hh >= 24) return out_of_range("time zone offset hour");
        if (mm >= 60) return out_of_range("time zone offset minute");
        // "-03:30" gives -(3 * 3600 + 30 * 60) = -12600.
        offset = (value[0] == '-' ? -1 : 1) * (hh * 3600 + mm * 60);
        value.remove_prefix(6);
        break;
      }
      case Element::kNone:
        break;
    }
  }

  // Waits until here because the length of the month depends on the year, and a layout may name
  // them in any order. 2023-02-29 fails, since DaysIn gives 28.
  if (day < 1 || day > DaysIn(month, year)) {
    return common::MakeError("parsing time " + text::GoQuote(full_value) + ": day out of range");
  }
  const WallClock wall = Normalise(year, month, day, hour, minute, second, nanos);
  if (utc) return FromWallWithOffset(wall, 0);
  if (offset) {
    Instant t = FromWallWithOffset(wall, *offset);
    // An offset equal to the local zone's at that instant is the local zone.
    if (LocalOffsetAt(t.unix_seconds) == *offset) t.local = true;
    return t;
  }
  return FromWallInLocal(wall);
}

constexpr std::string_view kDateLayout = "2006-01-02";
// The quotes belong to the layout's literal text, so ParseLayout matches and skips them and JSON
// texts need no unquoting first.
constexpr std::string_view kDateLayoutQuoted = "\"2006-01-02\"";
constexpr std::string_view kDatetimeLayout = "2006-01-02 15:04:05";
constexpr std::string_view kDatetimeLayoutQuoted = "\"2006-01-02 15:04:05\"";
constexpr std::string_view kRfc3339Layout = "2006-01-02T15:04:05Z07:00";
constexpr std::string_view kRfc3339LayoutQuoted = "\"2006-01-02T15:04:05Z07:00\"";

// Compares raw JSON text: the first form is two quote characters. A text with no characters at all
// is not covered and goes on to the parser.
bool IsEmptyJson(std::string_view raw) { return raw == "\"\"" || raw == "null"; }

// Tries the layouts in order; the error of the last one is returned. A layout that opens with a
// quote cannot read a value that does not, nor the other way round: such a layout is skipped
// unless it is the last (whose error is the answer), since failing makes an error text.
template <size_t N>
common::Result<Instant> ParseFirst(const std::array<std::string_view, N>& layouts,
                                   std::string_view value) {
  const bool quoted = !value.empty() && value.front() == '"';
  for (size_t i = 0; i + 1 < N; ++i) {
    // With the two date layouts, a quoted value skips the bare one and goes straight to the last.
    if ((layouts[i].front() == '"') != quoted) continue;
    auto result = ParseLayout(layouts[i], value);
    if (result.ok()) return result;
  }
  return ParseLayout(layouts[N - 1], value);
}

// Parses exactly `width` digits at s[pos].
bool SqlDigits(std::string_view s, size_t pos, size_t width, int64_t& out) {
  // Counts up even when a later character fails, so out may hold a partial number on false;
  // ReadSql therefore reads into locals.
  out = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    if (!IsDigit(s, i)) return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

namespace detail {

Instant NowInstant() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return UnixInstant(ts.tv_sec, ts.tv_nsec);
}

Instant LocalInstant(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                     int64_t second, int64_t nanosecond) {
  return FromWallInLocal(Normalise(year, month, day, hour, minute, second, nanosecond));
}

Instant UtcInstant(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                   int64_t second, int64_t nanosecond) {
  return FromWallWithOffset(Normalise(year, month, day, hour, minute, second, nanosecond), 0);
}

// Nanoseconds may be negative or exceed a second: (0, -1) becomes second -1 with 999999999. The
// carry comes before the offset look-up, which needs the final second.
Instant UnixInstant(int64_t seconds, int64_t nanoseconds) {
  Instant t;
  t.unix_seconds = seconds + FloorDiv(nanoseconds, kNanosPerSecond);
  t.nanos = static_cast<int32_t>(FloorMod(nanoseconds, kNanosPerSecond));
  t.offset = LocalOffsetAt(t.unix_seconds);
  t.local = true;
  return t;
}

// The same instant, shown differently: only the offset and the local flag change.
Instant ToLocal(const Instant& t) {
  Instant out = t;
  out.offset = LocalOffsetAt(t.unix_seconds);
  out.local = true;
  return out;
}

WallTime WallTimeOf(const Instant& t) {
  struct Date {
    int64_t year = 1;
    int month = 1;
    int day = 1;
  };
  thread_local DayMemory<Date> dates;
  // Adding the offset lets the rest work as if in UTC. Instant 0 at offset -18000 is wall -18000:
  // day -1 and 68400 seconds, so 1969-12-31 19:00:00. The table is keyed by this shifted day, so
  // values of different zones can share it.
  const int64_t wall = t.unix_seconds + t.offset;
  const int64_t day = FloorDiv(wall, kSecondsPerDay);
  const Date* date = dates.Find(day);
  if (date == nullptr) {
    Date civil;
    CivilFromDays(day, civil.year, civil.month, civil.day);
    date = &dates.Keep(day, civil);
  }
  const int64_t secs = wall - day * kSecondsPerDay;
  WallTime w;
  w.year = date->year;
  w.month = date->month;
  w.day = date->day;
  w.hour = static_cast<int>(secs / 3600);
  w.minute = static_cast<int>(secs / 60 % 60);
  w.second = static_cast<int>(secs % 60);
  return w;
}

CivilTime Civil(const Instant& t) {
  CivilTime c;
  // Fills only the inherited date and clock fields; the others are set below.
  static_cast<WallTime&>(c) = WallTimeOf(t);
  const int64_t days = FloorDiv(t.unix_seconds + t.offset, kSecondsPerDay);
  c.nanosecond = t.nanos;
  c.weekday = static_cast<int>(FloorMod(days + 4, 7));  // 1970-01-01 was a Thursday
  static constexpr int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  // 5 March 2024 is 59 + 5 + 1 = 65; the leap day counts only from March on.
  c.year_day = kDaysBefore[c.month - 1] + c.day + (c.month > 2 && IsLeap(c.year));
  return c;
}

Instant AddNanos(const Instant& t, int64_t nanoseconds) {
  // 128 bits are needed because 64-bit nanoseconds reach only about 292 years from 1970, and the
  // zero value lies in year 1.
  const __int128 total =
      static_cast<__int128>(t.unix_seconds) * kNanosPerSecond + t.nanos + nanoseconds;
  __int128 secs = total / kNanosPerSecond;
  __int128 rem = total % kNanosPerSecond;
  // Division rounded toward zero, so a total of -1 gives 0 and -1; this turns it into second -1
  // and 999999999 nanoseconds.
  if (rem < 0) {
    rem += kNanosPerSecond;
    --secs;
  }
  Instant out = t;
  out.unix_seconds = static_cast<int64_t>(secs);
  out.nanos = static_cast<int32_t>(rem);
  // The move may cross a zone change, so a local value gets the offset of its new instant.
  if (out.local) out.offset = LocalOffsetAt(out.unix_seconds);
  return out;
}

// Works on calendar fields, not elapsed time: one day added to a local value aims at the same
// clock reading the next day, even if a zone change makes that day 23 or 25 hours long. AddNanos
// counts elapsed time instead.
Instant AddDate(const Instant& t, int years, int months, int days) {
  const CivilTime c = Civil(t);
  return Rebuild(t, Normalise(c.year + years, int64_t{c.month} + months, int64_t{c.day} + days,
                              c.hour, c.minute, c.second, c.nanosecond));
}

Instant Midnight(const Instant& t) {
  const CivilTime c = Civil(t);
  return Rebuild(t, Normalise(c.year, c.month, c.day, 0, 0, 0, 0));
}

std::chrono::nanoseconds Difference(const Instant& a, const Instant& b) {
  const __int128 d = (static_cast<__int128>(a.unix_seconds) - b.unix_seconds) * kNanosPerSecond +
                     (int64_t{a.nanos} - b.nanos);
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // The zero value and a date in 2024 lie further apart than 64-bit nanoseconds can count, so
  // their difference is clamped.
  if (d > kMax) return std::chrono::nanoseconds(kMax);
  if (d < kMin) return std::chrono::nanoseconds(kMin);
  return std::chrono::nanoseconds(static_cast<int64_t>(d));
}

std::string Format(const Instant& t, std::string_view layout) {
  // Fields come from the offset stored in t; no zone is looked up here.
  const CivilTime c = Civil(t);
  std::string out;
  out.reserve(layout.size() + 8);
  while (!layout.empty()) {
    Chunk chunk = NextChunk(layout);
    out += chunk.prefix;
    switch (chunk.element) {
      case Element::kNone:
        // Reached when no element is left, with the remaining literal text already copied.
        return out;
      case Element::kLongYear:
        AppendPadded(out, c.year, 4);
        break;
      case Element::kZeroMonth:
        AppendPadded(out, c.month, 2);
        break;
      case Element::kZeroDay:
        AppendPadded(out, c.day, 2);
        break;
      case Element::kHour:
        AppendPadded(out, c.hour, 2);
        break;
      case Element::kZeroMinute:
        AppendPadded(out, c.minute, 2);
        break;
      case Element::kZeroSecond:
        AppendPadded(out, c.second, 2);
        break;
      case Element::kFraction3:
        out += '.';
        // Cut, not rounded: 999999999 nanoseconds print as ".999".
        AppendPadded(out, c.nanosecond / 1000000, 3);
        break;
      case Element::kFraction6:
        out += '.';
        AppendPadded(out, c.nanosecond / 1000, 6);
        break;
      case Element::kFraction9:
        out += '.';
        AppendPadded(out, c.nanosecond, 9);
        break;
      case Element::kIsoColonTz:
        // Offset 0 prints as Z for local values too; -07:00 prints "+00:00" there.
        if (t.offset == 0) {
          out += 'Z';
          break;
        }
        AppendOffset(out, t.offset);
        break;
      case Element::kColonTz:
        AppendOffset(out, t.offset);
        break;
    }
    layout = chunk.suffix;
  }
  return out;
}

common::Result<Instant> ParseDate(std::string_view text) { return ParseLayout(kDateLayout, text); }

common::Result<Instant> ParseDatetime(std::string_view text) {
  return ParseFirst(std::array{kDatetimeLayout, kRfc3339Layout}, text);
}

bool ReadSql(std::string_view text, Instant& out) {
  // Accepts a bare date or at least a full date and time. The length check also makes the fixed
  // separator positions below valid to index.
  if (text.size() != 10 && text.size() < 19) return false;
  int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, nanos = 0;
  if (!SqlDigits(text, 0, 4, year) || text[4] != '-' || !SqlDigits(text, 5, 2, month) ||
      text[7] != '-' || !SqlDigits(text, 8, 2, day))
    return false;
  if (text.size() > 10) {
    if (text[10] != ' ' || !SqlDigits(text, 11, 2, hour) || text[13] != ':' ||
        !SqlDigits(text, 14, 2, minute) || text[16] != ':' || !SqlDigits(text, 17, 2, second))
      return false;
    if (text.size() > 19) {
      // The size is at least 20 here, so substr cannot throw; a trailing dot leaves an empty
      // fraction, which is refused.
      std::string_view fraction = text.substr(20);
      if (text[19] != '.' || fraction.empty() || fraction.size() > 9) return false;
      for (size_t i = 0; i < fraction.size(); ++i)
        if (!IsDigit(fraction, i)) return false;
      nanos = FractionNanos(fraction);
    }
  }
  // MariaDB's all-zero date stands for "no date".
  if (year == 0 && month == 0 && day == 0 && hour == 0 && minute == 0 && second == 0 &&
      nanos == 0) {
    // Decided before the range check, which would refuse month 0.
    out = Instant{};
    return true;
  }
  // month is tested first, so DaysIn is called only with a valid index.
  if (month < 1 || month > 12 || day < 1 || day > DaysIn(static_cast<int>(month), year) ||
      hour > 23 || minute > 59 || second > 59)
    return false;
  // A bare date takes its midnight from the per-thread table; a text with a time is computed each
  // time.
  out = text.size() == 10
            ? LocalDayStart(DaysFromCivil(year, month, day))
            : FromWallInLocal(Normalise(year, month, day, hour, minute, second, nanos));
  return true;
}

common::Error SqlRefusal() { return common::MakeError("无法将值转换为时间戳"); }

common::Status ReadDate(std::string_view raw, Instant& out) {
  if (IsEmptyJson(raw)) return common::Ok();
  auto parsed = ParseFirst(std::array{kDateLayout, kDateLayoutQuoted}, raw);
  if (!parsed.ok()) return std::move(parsed).TakeError();
  // Assigned only after a successful parse, so a failure leaves the caller's value alone.
  out = *parsed;
  return common::Ok();
}

common::Status ReadDatetime(std::string_view raw, Instant& out) {
  if (IsEmptyJson(raw)) return common::Ok();
  // A bare "2024-03-05" fails the two bare layouts, then the last one, so the reported error names
  // the quoted RFC 3339 layout.
  auto parsed = ParseFirst(
      std::array{kDatetimeLayout, kDatetimeLayoutQuoted, kRfc3339Layout, kRfc3339LayoutQuoted},
      raw);
  if (!parsed.ok()) return std::move(parsed).TakeError();
  out = *parsed;
  return common::Ok();
}

}  // namespace detail

common::Result<Date> Date::Parse(std::string_view text) {
  auto parsed = detail::ParseDate(text);
  if (!parsed.ok()) return std::move(parsed).TakeError();
  return Date(*parsed);
}

nlohmann::ordered_json Date::ToJson() const {
  if (IsZero()) return nullptr;
  return FormatDate();
}

common::Result<Datetime> Datetime::Parse(std::string_view text) {
  auto parsed = detail::ParseDatetime(text);
  if (!parsed.ok()) return std::move(parsed).TakeError();
  return Datetime(*parsed);
}

// Prints in the value's own zone, whereas ToSql converts to the local zone first.
nlohmann::ordered_json Datetime::ToJson() const {
  if (IsZero()) return nullptr;
  return FormatDatetime();
}

}  // namespace datetime
