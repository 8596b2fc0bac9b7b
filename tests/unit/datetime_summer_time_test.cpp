// Local readings in a zone with summer time: each thread keeps the offsets of the days it met,
// so the days on which the zone changes must still give each reading the offset of its instant.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "framework/datetime/datetime.h"

namespace {

// Central European time: +01:00, and +02:00 from the last Sunday of March 01:00 UTC to the last
// Sunday of October 01:00 UTC.
const bool kZoneSet = [] {
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  return true;
}();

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
    auto t = Datetime::FromSqlText(c.sql);
    ASSERT_TRUE(t.ok()) << c.sql;
    EXPECT_EQ(t->OffsetSeconds(), c.offset_hours * 3600) << c.sql;
    EXPECT_EQ(t->FormatDatetime(), c.shown) << c.sql;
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

}  // namespace
