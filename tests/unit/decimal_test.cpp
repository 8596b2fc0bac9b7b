/*
 * Checks an exact decimal type that holds up to 38 digits, from parsing and printing through
 * arithmetic to its JSON, SQL and form readings. Most cases build their values from text through D
 * and compare the printed result, which has no needless zeros, no plus sign and no negative zero.
 * Fraction digits that do not fit are rounded half away from zero, while a whole number that does
 * not fit is refused.
 */
#include "common/decimal/decimal.h"

#include <gtest/gtest.h>

namespace {

using decimal::Decimal;

// A text that does not parse is recorded as a failure and becomes zero, so the test goes on to its
// other checks.
Decimal D(const char* text) {
  auto parsed = Decimal::Parse(text);
  EXPECT_TRUE(parsed.ok()) << text << ": " << parsed.error();
  return parsed.ok() ? *parsed : Decimal();
}

TEST(Decimal, ParseAndCanonicalText) {
  struct Case {
    const char* text;
    const char* want;
  };
  // The first text below around 2^64 has the digits 18446744073709551610, just under
  // 18446744073709551616, and the next one lies above it.
  const Case cases[] = {
      {"123", "123"},
      {"-1.5", "-1.5"},
      {".5", "0.5"},
      {"5.", "5"},
      {"+2", "2"},
      {"1.50", "1.5"},
      {"007.10", "7.1"},
      {"0.000", "0"},
      {"-0", "0"},
      {"100", "100"},
      {"1e3", "1000"},
      {"1.5E-3", "0.0015"},
      {"0.1234567890123456789", "0.1234567890123456789"},
      {"12345678901234567890123456789012345678", "12345678901234567890123456789012345678"},
      // On both sides of 2^64, where the coefficient stops fitting one 64-bit word.
      {"184467440737095516.10", "184467440737095516.1"},
      {"1844674407370955161.50", "1844674407370955161.5"},
      {"-18446744073709551615", "-18446744073709551615"},
      {"18446744073709551616", "18446744073709551616"},
      {"18446744073709551616.000", "18446744073709551616"},
      // Fraction digits beyond the precision are rounded half away from zero.
      {"0.123456789012345678901234567890123456785", "0.12345678901234567890123456789012345679"},
      {"1e-50", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(D(c.text).ToString(), c.want);
  }
}

TEST(Decimal, ParseRefusesNonNumbers) {
  // Blanks are not trimmed, and the last text has 39 whole digits, one more than the type holds.
  for (const char* text : {"", "abc", "-", ".", "+.", "1.2.3", " 1", "1 ", "1,5", "e5", "1e", "1e+",
                           "0x10", "123456789012345678901234567890123456789"}) {
    SCOPED_TRACE(text);
    auto parsed = Decimal::Parse(text);
    ASSERT_FALSE(parsed.ok());
    // rfind with position 0 can match at the start alone, so this tests the beginning of the
    // message.
    EXPECT_EQ(parsed.error().rfind("can't convert " + std::string(text) + " to decimal", 0), 0u);
  }
}

TEST(Decimal, StringFixedRoundsHalfAwayFromZero) {
  struct Case {
    const char* text;
    int places;
    const char* want;
  };
  // 1.005 gives 1.01 because it is held exactly; as a double it lies slightly below and would give
  // 1.00. A value rounded to zero loses its minus sign, and 99.999 carries into a new digit.
  const Case cases[] = {
      {"1.005", 2, "1.01"}, {"-1.005", 2, "-1.01"}, {"1.994", 2, "1.99"},  {"1.995", 2, "2.00"},
      {"2", 2, "2.00"},     {"0", 2, "0.00"},       {"-0.001", 2, "0.00"}, {"123.456", 0, "123"},
      {"123.5", 0, "124"},  {"0.5", 3, "0.500"},    {"-2.5", 0, "-3"},     {"99.999", 2, "100.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.places));
    EXPECT_EQ(D(c.text).StringFixed(c.places), c.want);
  }
}

TEST(Decimal, ArithmeticIsExact) {
  EXPECT_EQ(D("0.1") + D("0.2"), D("0.3"));
  EXPECT_EQ((D("10") - D("0.01")).ToString(), "9.99");
  EXPECT_EQ((D("1.5") * D("2")).ToString(), "3");
  EXPECT_EQ((D("-1.25") * D("0.2")).ToString(), "-0.25");
  EXPECT_EQ((D("1") - D("1")).ToString(), "0");
  EXPECT_TRUE((D("1.10") - D("1.1")).IsZero());
  EXPECT_EQ((D("99999999999999999999.99") * D("100")).ToString(), "9999999999999999999999");
  EXPECT_EQ((D("0.1") * D("0.1")).ToString(), "0.01");
  Decimal sum;
  // Ten steps of 0.1 reach exactly 1, which doubles do not.
  for (int i = 0; i < 10; ++i) sum += D("0.1");
  EXPECT_EQ(sum, Decimal::FromInt(1));
  EXPECT_EQ((-D("3.5")).ToString(), "-3.5");
  // A product with too many fraction digits keeps the 38 most significant ones.
  EXPECT_EQ((D("0.33333333333333333333") * D("0.33333333333333333333")).ToString(),
            "0.11111111111111111110888888888888888889");
}

TEST(Decimal, ComparisonFollowsValue) {
  EXPECT_EQ(D("1.50"), D("1.5"));
  EXPECT_LT(D("-2"), D("1"));
  EXPECT_LT(D("0.1"), D("0.11"));
  EXPECT_LT(D("-0.11"), D("-0.1"));
  EXPECT_GT(D("100"), D("99.999"));
  EXPECT_EQ(D("0").Sign(), 0);
  EXPECT_TRUE(D("-0.0").IsZero());
}

TEST(Decimal, JsonIsAQuotedStringAndReadsStringsOrNumbers) {
  nlohmann::ordered_json out;
  record::ValueTraits<Decimal>::ToJson(D("12.30"), out);
  EXPECT_EQ(out.dump(), R"("12.3")");

  struct Case {
    const char* json;
    bool ok;
    const char* want;
  };
  // Numbers are read as well as strings, up to the largest unsigned 64-bit integer, and an empty
  // string counts as zero. Booleans and arrays are refused.
  const Case cases[] = {
      {R"("12.34")", true, "12.34"},
      {"12.34", true, "12.34"},
      {"5", true, "5"},
      {"-7", true, "-7"},
      {"18446744073709551615", true, "18446744073709551615"},
      {R"("")", true, "0"},
      {"1e-7", true, "0.0000001"},
      {R"("x")", false, "0"},
      {"true", false, "0"},
      {"[1]", false, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Decimal d;
    EXPECT_EQ(record::ValueTraits<Decimal>::FromJson(nlohmann::json::parse(c.json), d).ok(), c.ok);
    EXPECT_EQ(d.ToString(), c.want);
  }
}

TEST(Decimal, SqlTravelsAsText) {
  EXPECT_EQ(std::get<std::string>(record::ValueTraits<Decimal>::ToSql(D("-0.50"))), "-0.5");
  Decimal d = D("1");
  ASSERT_TRUE(record::ValueTraits<Decimal>::FromSql("1234.5600", d).ok());
  EXPECT_EQ(d.ToString(), "1234.56");
  // NULL replaces the 1234.56 read just before with zero.
  ASSERT_TRUE(record::ValueTraits<Decimal>::FromSql(std::nullopt, d).ok());
  EXPECT_TRUE(d.IsZero());
  EXPECT_FALSE(record::ValueTraits<Decimal>::FromText("1.2.3", d).ok());
  EXPECT_DOUBLE_EQ(D("1234.56").ToDouble(), 1234.56);
}

}  // namespace
