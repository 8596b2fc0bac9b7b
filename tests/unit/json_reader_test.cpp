// Request bodies keep the digits of their numbers: an exact decimal read from a JSON number gets
// every digit sent, wherever the number stands in the body.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/decimal/decimal.h"
#include "framework/record/record.h"

namespace {

struct Item {
  decimal::Decimal amount;
};
BOOST_DESCRIBE_STRUCT(Item, (), (amount))

struct Body {
  decimal::Decimal amount;
  decimal::JsonNumber number;
  double ratio = 0;
  std::vector<Item> items;
  Item nested;
};
BOOST_DESCRIBE_STRUCT(Body, (), (amount, number, ratio, items, nested))

TEST(JsonReader, DecimalsGetTheDigitsSent) {
  struct Case {
    std::string body;
    std::string amount;
  };
  // The first amount has 18 significant digits, more than a double can carry, so a reader going
  // through double would fail here. Expected texts are the plain form ToString gives: 1E+20 is
  // written out in full, 0.30 loses its last zero and -0.0 loses its sign.
  const Case cases[] = {
      {R"({"amount": 9999999999999999.99})", "9999999999999999.99"},
      {R"({"amount": 0.1})", "0.1"},
      {R"({"amount": 1.005})", "1.005"},
      {R"({"amount": 1e2})", "100"},
      {R"({"amount": 1E+20})", "100000000000000000000"},
      {R"({"amount": -2.5e-3})", "-0.0025"},
      {R"({"amount": 123456789012345678901234567890})", "123456789012345678901234567890"},
      {R"({"amount": -0.0})", "0"},
      {R"({"amount": 12})", "12"},
      // A repeated key keeps its last value, as the tree does.
      {R"({"amount": 0.1, "amount": 0.30})", "0.3"},
      {R"({"amount": 0.1, "amount": "0.7"})", "0.7"},
      {R"({"amount": {"x": 0.1}, "amount": 0.25})", "0.25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // A fresh record for each case, so an amount left by the one before cannot pass as this one's.
    Body body;
    auto read = record::FromJsonText(c.body, body);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(body.amount.ToString(), c.amount);
  }
}

TEST(JsonReader, NumbersInListsAndNestedRecordsKeepTheirDigits) {
  // Enough items that the list is moved while it grows.
  std::string text = R"({"nested": {"amount": 0.30}, "items": [)";
  // The closing 1 keeps a zero from ending the number, since ToString would drop it: i = 10 sends
  // 0.201, where 0.20 would come back as 0.2. All hundred values differ, so items that changed
  // places would show.
  for (int i = 0; i < 100; ++i)
    text += (i ? "," : "") + std::string(R"({"amount": 0.)") + std::to_string(i + 10) + "1}";
  text += "]}";
  Body body;
  auto read = record::FromJsonText(text, body);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(body.nested.amount.ToString(), "0.3");
  // Stops the test on a short list, because the loop below indexes 100 items unchecked.
  ASSERT_EQ(body.items.size(), 100u);
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(body.items[i].amount.ToString(), "0." + std::to_string(i + 10) + "1");
  }
}

TEST(JsonReader, PlainNumberAmountsAreReadFromNumbersOnly) {
  Body body;
  ASSERT_TRUE(record::FromJsonText(R"({"number": 12.345, "ratio": 0.5})", body).ok());
  EXPECT_EQ(body.number.ToString(), "12.345");
  EXPECT_EQ(body.ratio, 0.5);

  struct Case {
    std::string body;
    std::string message;
  };
  // Text is refused for a JsonNumber, while the Decimal field above takes "0.7". 1e40 gets a
  // message naming its field, but 1e99999 is beyond the range of a double and the whole body is
  // refused without naming one.
  const Case cases[] = {
      {R"({"number": "12"})", R"(参数 number 应为数字，收到的是文本 "12")"},
      {R"({"number": 1e40})", "参数 number 应为数字，收到的是数字 1e40"},
      // What came is quoted as it was sent.
      {R"({"items": 1.50})", "参数 items 应为数组，收到的是数字 1.50"},
      {R"({"amount": 0.1, "number": 1e99999})", "请求数据不是有效的 JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    auto read = record::FromJsonText(c.body, body);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), c.message);
  }
}

TEST(JsonReader, PlainNumberAmountsAreWrittenFromTheirDigits) {
  for (const char* text : {"12.34", "0", "9999999999999999.99", "-0.5"}) {
    SCOPED_TRACE(text);
    std::string out;
    record::JsonWriter w(out);
    // Calls the traits directly to see the bare number: no quotes are expected, whereas a Decimal
    // field is written as text.
    record::ValueTraits<decimal::JsonNumber>::WriteJson(*decimal::Decimal::Parse(text), w);
    EXPECT_EQ(out, text);
  }
}

}  // namespace
