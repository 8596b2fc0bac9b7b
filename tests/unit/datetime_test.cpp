/*
 * Pins down how Date and Datetime are read, printed, compared and stored, with the process zone
 * fixed at +08:00 before the tests run. The same values pass through JSON, SQL, form text and the
 * Parse and ReadText calls, since each path has its own rules for empty, null and malformed input.
 * Many cases start from a known date such as 2000-01-01, so a value left alone can be told from
 * one reset to zero. A Datetime carries its own offset: printing uses that offset, while equality
 * looks at the instant and SQL output moves to local time.
 */
#include "framework/datetime/datetime.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "framework/record/record.h"

namespace {

// A local zone other than UTC, so that local and UTC readings differ (+08:00, no DST).
const bool kZoneSet = [] {
  // This initialiser runs before main, so no test body sees the machine's own zone. tzset makes
  // the C library take up the changed variable.
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  return true;
}();

using datetime::Date;
using datetime::Datetime;

// A small record that takes both types through the record JSON code, where create_time appears
// under the key createTime.
struct Contract {
  std::string htbh;
  Date qdrq;
  Datetime create_time;
};
// The JSON texts expected below list their keys in this order.
BOOST_DESCRIBE_STRUCT(Contract, (), (htbh, qdrq, create_time))

TEST(Datetime, ZeroIsNullInJsonAndSqlAndNullReadsBackAsZero) {
  Date date;
  Datetime time;
  EXPECT_TRUE(date.IsZero());
  EXPECT_TRUE(time.IsZero());
  EXPECT_EQ(record::ToJson(Contract{}).dump(), R"({"htbh":"","qdrq":null,"createTime":null})");
  EXPECT_TRUE(record::IsNull(record::ValueTraits<Date>::ToSql(date)));
  EXPECT_TRUE(record::IsNull(record::ValueTraits<Datetime>::ToSql(time)));

  Datetime filled = Datetime::FromLocal(2024, 3, 5, 14, 7, 9);
  // SQL NULL overwrites a filled value with zero, whereas a JSON null leaves the value as it was.
  ASSERT_TRUE(record::ValueTraits<Datetime>::FromSql(std::nullopt, filled).ok());
  EXPECT_TRUE(filled.IsZero());
  // The zero value lies in year 1, not at the Unix epoch, so 1970-01-01 is an ordinary date.
  EXPECT_EQ(filled.Year(), 1);
}

TEST(Datetime, JsonWritesTheClockOfTheValuesOwnZone) {
  Contract c{.htbh = "HT1",
             .qdrq = Date::FromLocal(2024, 3, 5),
             .create_time = Datetime::FromLocal(2024, 3, 5, 14, 7, 9)};
  EXPECT_EQ(record::ToJson(c).dump(),
            R"({"htbh":"HT1","qdrq":"2024-03-05","createTime":"2024-03-05 14:07:09"})");
  // Years are padded to four digits.
  EXPECT_EQ(Date::FromLocal(7, 1, 2).FormatDate(), "0007-01-02");
}

TEST(Datetime, DateReadingFromJson) {
  struct Case {
    const char* body;
    bool ok;
    const char* want;  // JSON of qdrq afterwards
  };
  const Case cases[] = {
      {R"({"qdrq":"2024-03-05"})", true, R"("2024-03-05")"},
      {R"({"qdrq":"2024-02-29"})", true, R"("2024-02-29")"},
      // The empty string and null leave the value as it was.
      {R"({"qdrq":""})", true, R"("2000-01-01")"},
      {R"({"qdrq":null})", true, R"("2000-01-01")"},
      // Missing leading zeros, impossible days and other kinds are refused, value unchanged.
      {R"({"qdrq":"2024-3-5"})", false, R"("2000-01-01")"},
      {R"({"qdrq":"2023-02-29"})", false, R"("2000-01-01")"},
      {R"({"qdrq":"2024-03-05 10:00:00"})", false, R"("2000-01-01")"},
      {R"({"qdrq":20240305})", false, R"("2000-01-01")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Contract contract;
    // A start value other than zero shows that refused input neither changes nor clears the field.
    contract.qdrq = Date::FromLocal(2000, 1, 1);
    EXPECT_EQ(record::FromJsonText(c.body, contract).ok(), c.ok);
    EXPECT_EQ(record::ToJson(contract)["qdrq"].dump(), c.want);
  }
}

TEST(Datetime, EmptyDateLeavesANewRecordZero) {
  Contract contract;
  ASSERT_TRUE(record::FromJsonText(R"({"qdrq":""})", contract).ok());
  EXPECT_TRUE(contract.qdrq.IsZero());
}

TEST(Datetime, DatetimeReadsFourFormsWithOptionalFraction) {
  struct Case {
    const char* raw;
    bool ok;
    const char* want;  // FormatDatetime() afterwards
    int offset;        // seconds east of UTC afterwards
  };
  // Quoted and bare text are both accepted. The form with "T" needs a zone, "Z" or an offset,
  // while the form with a space has none and is taken as local time; a date alone is refused here,
  // though SQL accepts it.
  const Case cases[] = {
      {"2024-03-05 14:07:09", true, "2024-03-05 14:07:09", 8 * 3600},
      {R"("2024-03-05 14:07:09")", true, "2024-03-05 14:07:09", 8 * 3600},
      {R"("2024-03-05 14:07:09.123456")", true, "2024-03-05 14:07:09", 8 * 3600},
      {"2024-03-05T14:07:09+08:00", true, "2024-03-05 14:07:09", 8 * 3600},
      // "Z" keeps the value in UTC and it prints as that UTC clock time.
      {R"("2024-03-05T06:07:09Z")", true, "2024-03-05 06:07:09", 0},
      {R"("2024-03-05T06:07:09.5Z")", true, "2024-03-05 06:07:09", 0},
      {R"("2024-03-05T14:07:09+05:30")", true, "2024-03-05 14:07:09", 5 * 3600 + 1800},
      {R"("")", true, "2000-01-01 00:00:00", 8 * 3600},
      {"null", true, "2000-01-01 00:00:00", 8 * 3600},
      {R"("2024-03-05T14:07:09")", false, "2000-01-01 00:00:00", 8 * 3600},
      {R"("2024-03-05 24:00:00")", false, "2000-01-01 00:00:00", 8 * 3600},
      {R"("2024-03-05 14:7:09")", false, "2000-01-01 00:00:00", 8 * 3600},
      {R"("2024/03/05 14:07:09")", false, "2000-01-01 00:00:00", 8 * 3600},
      {R"("2024-03-05")", false, "2000-01-01 00:00:00", 8 * 3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    Datetime t = Datetime::FromLocal(2000, 1, 1);
    EXPECT_EQ(t.ReadText(c.raw).ok(), c.ok);
    EXPECT_EQ(t.FormatDatetime(), c.want);
    // The offset is checked apart from the clock text because FormatDatetime does not show it:
    // 14:07:09 prints the same at +08:00 and at +05:30.
    EXPECT_EQ(t.OffsetSeconds(), c.offset);
  }
}

TEST(Datetime, FractionIsKeptAndRfc3339ValuesAreTheSameInstant) {
  Datetime a;
  ASSERT_TRUE(a.ReadText(R"("2024-03-05 14:07:09.123456")").ok());
  // The six digits are microseconds: 123456 times 1000 gives 123456000 nanoseconds.
  EXPECT_EQ(a.Nanosecond(), 123456000);
  Datetime utc;
  Datetime local;
  ASSERT_TRUE(utc.ReadText(R"("2024-03-05T06:07:09Z")").ok());
  ASSERT_TRUE(local.ReadText("2024-03-05 14:07:09").ok());
  // 06:07:09 in UTC and 14:07:09 at +08:00 are one instant, so they are equal although their
  // clocks differ by eight hours.
  EXPECT_EQ(utc, local);
  // The layout spells out a sample time; its Z07:00 part prints "Z" for UTC and a signed offset
  // otherwise.
  EXPECT_EQ(utc.Format("2006-01-02T15:04:05Z07:00"), "2024-03-05T06:07:09Z");
  EXPECT_EQ(local.Format("2006-01-02T15:04:05Z07:00"), "2024-03-05T14:07:09+08:00");
}

TEST(Datetime, ParseErrorsNameTheValue) {
  auto parsed = Date::Parse("2024-3-5");
  ASSERT_FALSE(parsed.ok());
  // The message quotes the text left where reading stopped: after "2024-" a two-digit month is
  // due, and "3-5" does not begin with one.
  EXPECT_EQ(parsed.error(),
            R"(parsing time "2024-3-5" as "2006-01-02": cannot parse "3-5" as "01")");
  // The shape is right here, so the failure comes from the check of the day against the month.
  EXPECT_EQ(Date::Parse("2024-02-30").error(), R"(parsing time "2024-02-30": day out of range)");
}

TEST(Datetime, SqlWritesLocalTimeAndReadsMariaDbTexts) {
  Datetime utc;
  ASSERT_TRUE(utc.ReadText(R"("2024-03-05T06:07:09Z")").ok());
  // Unlike printing, writing to SQL converts to the local zone first: 06:07:09 plus eight hours is
  // 14:07:09.
  EXPECT_EQ(std::get<std::string>(record::ValueTraits<Datetime>::ToSql(utc)),
            "2024-03-05 14:07:09");
  // A Date goes out with a midnight clock, not as a bare day.
  EXPECT_EQ(std::get<std::string>(record::ValueTraits<Date>::ToSql(Date::FromLocal(2024, 3, 5))),
            "2024-03-05 00:00:00");

  struct Case {
    const char* text;
    bool ok;
    const char* want;  // Format with fraction, or "" for the zero value
  };
  // MariaDB's all-zero dates become the zero value. An empty text is an error here, while in JSON
  // and forms it changes nothing.
  const Case cases[] = {
      {"2024-03-05", true, "2024-03-05 00:00:00.000000"},
      {"2024-03-05 14:07:09", true, "2024-03-05 14:07:09.000000"},
      {"2024-03-05 14:07:09.123456", true, "2024-03-05 14:07:09.123456"},
      {"0000-00-00 00:00:00", true, ""},
      {"0000-00-00", true, ""},
      {"2024-13-01", false, ""},
      {"2024-03-05T14:07:09", false, ""},
      {"1709618829", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Datetime t;
    common::Status status = record::ValueTraits<Datetime>::FromSql(c.text, t);
    ASSERT_EQ(status.ok(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(status.error(), "无法将值转换为时间戳");
      continue;
    }
    EXPECT_EQ(t.IsZero() ? "" : t.Format("2006-01-02 15:04:05.000000"), c.want);
    if (!t.IsZero()) {
      // Texts from the database carry no zone and are taken as local.
      EXPECT_EQ(t.OffsetSeconds(), 8 * 3600);
    }
  }
}

TEST(Datetime, FormValuesUseTheJsonFormsAndEmptyChangesNothing) {
  Date d = Date::FromLocal(2000, 1, 1);
  // An empty form field succeeds and keeps the earlier value.
  ASSERT_TRUE(record::ValueTraits<Date>::FromText("", d).ok());
  EXPECT_EQ(d.FormatDate(), "2000-01-01");
  ASSERT_TRUE(record::ValueTraits<Date>::FromText("2024-03-05", d).ok());
  EXPECT_EQ(d.FormatDate(), "2024-03-05");
  EXPECT_FALSE(record::ValueTraits<Date>::FromText("yesterday", d).ok());

  Datetime t;
  ASSERT_TRUE(record::ValueTraits<Datetime>::FromText("2024-03-05 14:07:09", t).ok());
  EXPECT_EQ(t.FormatDatetime(), "2024-03-05 14:07:09");
}

TEST(Datetime, CalendarArithmeticAndComparison) {
  const Date jan31 = Date::FromLocal(2024, 1, 31);
  // The day is carried over, not clamped: one month after January 31 is February 31, and with 29
  // days in February 2024 that is two days past its end, March 2.
  EXPECT_EQ(jan31.AddDate(0, 1, 0).FormatDate(), "2024-03-02");
  EXPECT_EQ(jan31.AddDate(0, 0, 1).FormatDate(), "2024-02-01");
  EXPECT_EQ(jan31.AddDate(-1, 0, 0).FormatDate(), "2023-01-31");
  // Month 13 rolls over into January of the next year.
  EXPECT_EQ(Date::FromLocal(2024, 13, 1).FormatDate(), "2025-01-01");
  EXPECT_LT(jan31, jan31.AddDate(0, 0, 1));
  EXPECT_EQ(
      Datetime::FromLocal(2024, 3, 5, 23, 59, 59).Add(std::chrono::seconds(1)).FormatDatetime(),
      "2024-03-06 00:00:00");
  EXPECT_EQ(Datetime::FromLocal(2024, 3, 5, 14, 7, 9).Midnight().FormatDatetime(),
            "2024-03-05 00:00:00");
  EXPECT_EQ(Datetime::FromLocal(2024, 3, 5, 1).Sub(Datetime::FromLocal(2024, 3, 4, 23)),
            std::chrono::hours(2));
  EXPECT_EQ(Datetime::FromLocal(2024, 3, 5).Weekday(), 2);  // a Tuesday
  // The epoch is midnight UTC, hence eight o'clock on the local clock.
  EXPECT_EQ(Datetime::FromUnix(0).FormatDatetime(), "1970-01-01 08:00:00");
  EXPECT_EQ(Datetime::FromUtc(1970, 1, 1).Unix(), 0);
}

// March 1 is day 31 + 29 + 1 = 61 in 2024 and day 60 in 2023. A century year is a leap year just
// when 400 divides it, so 2000 has 366 days and 2100 has 365.
TEST(Datetime, DayOfTheYearCountsLeapDaysOnlyInLeapYears) {
  struct Case {
    int year, month, day, year_day;
  } cases[] = {
      {2024, 1, 1, 1},     {2024, 2, 29, 60},   {2024, 3, 1, 61},    {2023, 3, 1, 60},
      {2024, 12, 31, 366}, {2100, 12, 31, 365}, {2000, 12, 31, 366}, {1, 1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day));
    EXPECT_EQ(Date::FromUtc(c.year, c.month, c.day).Fields().year_day, c.year_day);
    // The local reading must give the same day number as the UTC one, whatever the offset.
    EXPECT_EQ(Date::FromLocal(c.year, c.month, c.day).Fields().year_day, c.year_day);
  }
}

TEST(Datetime, NowIsLocalAndNotZero) {
  const Datetime now = Datetime::Now();
  EXPECT_FALSE(now.IsZero());
  EXPECT_TRUE(now.IsLocal());
  EXPECT_EQ(now.OffsetSeconds(), 8 * 3600);
  EXPECT_GE(now.Year(), 2024);
  EXPECT_EQ(Date::From(now).FormatDate(), now.FormatDate());
}

}  // namespace
