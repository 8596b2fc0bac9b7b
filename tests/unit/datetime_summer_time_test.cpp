// Local readings in a zone with summer time: each thread keeps the offsets of the days it met,
// so the days on which the zone changes must still give each reading the offset of its instant.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "framework/datetime/datetime.h"
#include "framework/record/write_json.h"

namespace {

// Central European time: +01:00, and +02:00 from the last Sunday of March 01:00 UTC to the last
// Sunday of October 01:00 UTC.
const bool kZoneSet = [] {
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  return true;
}();

using datetime::Date;
using datetime::Datetime;

TEST(DatetimeSummerTime, ReadingsAroundEachChangeTakeTheOffsetOfTheirInstant) {
  ASSERT_TRUE(kZoneSet);
  struct Case {
    const char* sql;
    int offset_hours;
    const char* shown;
  };
  // In this order on purpose: a plain day first fills the thread's memory of it, then the
  // readings of the change days come from both sides of the change.
  const Case cases[] = {
      {"2024-03-30 12:00:00", 1, "2024-03-30 12:00:00"},
      {"2024-03-31 01:30:00", 1, "2024-03-31 01:30:00"},
      {"2024-03-31 03:30:00", 2, "2024-03-31 03:30:00"},
      {"2024-03-31 00:10:00", 1, "2024-03-31 00:10:00"},
      {"2024-03-31 23:50:00", 2, "2024-03-31 23:50:00"},
      {"2024-07-01 08:00:00", 2, "2024-07-01 08:00:00"},
      {"2024-10-27 00:30:00", 2, "2024-10-27 00:30:00"},
      {"2024-10-27 04:00:00", 1, "2024-10-27 04:00:00"},
      {"2024-10-28 04:00:00", 1, "2024-10-28 04:00:00"},
      {"2024-07-01 09:00:00", 2, "2024-07-01 09:00:00"},
      {"2024-03-30 13:00:00", 1, "2024-03-30 13:00:00"},
  };
  for (const Case& c : cases) {
    Datetime t;
    ASSERT_TRUE(t.ReadSqlText(c.sql).ok()) << c.sql;
    EXPECT_EQ(t.OffsetSeconds(), c.offset_hours * 3600) << c.sql;
    EXPECT_EQ(t.FormatDatetime(), c.shown) << c.sql;
  }
}

TEST(DatetimeSummerTime, UnixInstantsOnBothSidesOfAChangeShowTheirOwnClock) {
  // 2024-03-31 00:59:59 UTC is 01:59:59 winter time; one second later is 03:00:00 summer time.
  EXPECT_EQ(Datetime::FromUnix(1711846799).FormatDatetime(), "2024-03-31 01:59:59");
  EXPECT_EQ(Datetime::FromUnix(1711846800).FormatDatetime(), "2024-03-31 03:00:00");
  EXPECT_EQ(Datetime::FromUnix(1711846800).OffsetSeconds(), 7200);
  // Before 1970 the days are counted the same way.
  EXPECT_EQ(Datetime::FromLocal(1969, 12, 31, 23, 0, 0).OffsetSeconds(), 3600);
  EXPECT_EQ(Datetime::FromLocal(1969, 12, 31, 23, 0, 0).FormatDatetime(), "1969-12-31 23:00:00");
}

// A row's dates are read and written through per-thread tables of the days met: each day, read
// once and again, must start at its own local midnight and be written back as it was read, also
// when another day took its place in the table meanwhile.
TEST(DatetimeSummerTime, RowDatesAroundEachChangeKeepTheirDayBothWays) {
  struct Case {
    const char* sql;
    int year, month, day;
  };
  const Case cases[] = {
      {"2024-03-30", 2024, 3, 30},
      {"2024-03-31", 2024, 3, 31},
      {"2024-04-01", 2024, 4, 1},
      {"2024-10-26", 2024, 10, 26},
      {"2024-10-27", 2024, 10, 27},
      {"2024-10-28", 2024, 10, 28},
      {"1969-12-31", 1969, 12, 31},
      {"1970-01-01", 1970, 1, 1},
      // 512 days after 2024-03-30 and before 2024-10-28, in the other season: a table slot
      // shared with a day above.
      {"2025-08-24", 2025, 8, 24},
      {"2023-06-04", 2023, 6, 4},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      Date read;
      ASSERT_TRUE(read.ReadSqlText(c.sql).ok()) << c.sql;
      const Date expected = Date::FromLocal(c.year, c.month, c.day);
      EXPECT_EQ(read.Unix(), expected.Unix()) << c.sql;
      EXPECT_EQ(read.OffsetSeconds(), expected.OffsetSeconds()) << c.sql;
      EXPECT_EQ(record::JsonText(read), "\"" + std::string(c.sql) + "\"") << c.sql;
    }
  }
  EXPECT_EQ(record::JsonText(Datetime::FromUnix(1711846799)), "\"2024-03-31 01:59:59\"");
  EXPECT_EQ(record::JsonText(Datetime::FromUnix(1711846800)), "\"2024-03-31 03:00:00\"");
  EXPECT_EQ(record::JsonText(Datetime::FromUnix(1729990800)), "\"2024-10-27 02:00:00\"");
  EXPECT_EQ(record::JsonText(Datetime::FromLocal(1969, 12, 31, 23, 0, 5)),
            "\"1969-12-31 23:00:05\"");
}

}  // namespace
