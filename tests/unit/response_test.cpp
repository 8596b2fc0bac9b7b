/*
 * Compares whole answer bodies as text, so that key order, escaping and key names are all fixed,
 * and checks how a record is read back from JSON. SetData and SetPageData fill the answer, and
 * Body turns it into text.
 */
#include "framework/response/response.h"

#include <gtest/gtest.h>

#include "framework/record/record.h"

namespace {

struct Item {
  int64_t item_id = 0;
  std::string item_name;
  bool active = false;
  // Without the tag the key would be itemName; the tag makes it name, both for writing and for
  // reading.
  static constexpr record::FieldTag kFieldTags[] = {{.member = "item_name", .json = "name"}};
};
BOOST_DESCRIBE_STRUCT(Item, (), (item_id, item_name, active))

TEST(Response, NewErrorIsCode500WithHttp200) {
  auto r = response::Response::NewError();
  EXPECT_EQ(r.status(), 200);
  EXPECT_EQ(r.Body(), R"({"code":500,"msg":"失败"})");
}

// Values given for code and msg are dropped without an error, while data is an ordinary key and
// gets through.
TEST(Response, CodeAndMsgCannotBeOverwrittenThroughData) {
  auto r = response::Response::NewSuccess();
  r.SetData("code", 1).SetData("msg", "x").SetData("data", 5);
  EXPECT_EQ(r.Body(), R"({"code":200,"data":5,"msg":"成功"})");
}

TEST(Response, EmptyPageStillWritesRowsAndTotal) {
  auto r = response::Response::NewSuccess();
  r.SetPageData(nlohmann::ordered_json::array(), 0);
  EXPECT_EQ(r.Body(), R"({"code":200,"msg":"成功","rows":[],"total":0})");
}

TEST(Response, TopLevelKeysSortedNestedRecordsInDeclaredOrder) {
  auto r = response::Response::NewSuccess();
  r.SetData("zeta", Item{.item_id = 7, .item_name = "<a&b>", .active = true}).SetData("alpha", 1);
  EXPECT_EQ(
      r.Body(),
      R"({"alpha":1,"code":200,"msg":"成功","zeta":{"itemId":7,"name":"\u003ca\u0026b\u003e","active":true}})");
}

// The byte FF cannot occur in UTF-8 and is replaced by U+FFFD, whose bytes are EF BF BD.
TEST(Response, InvalidUtf8NeverFailsTheAnswer) {
  auto r = response::Response::NewSuccess();
  r.SetMsg(std::string("a\xff", 2));
  EXPECT_EQ(r.Body(), "{\"code\":200,\"msg\":\"a\xEF\xBF\xBD\"}");
}

// NAME fills item_name, so keys match in any letter case.
TEST(Record, JsonReadingIgnoresUnknownKeysAndNamesTheFailingField) {
  Item item;
  ASSERT_TRUE(record::FromJsonText(R"({"itemId":3,"NAME":"x","other":1})", item).ok());
  EXPECT_EQ(item.item_id, 3);
  EXPECT_EQ(item.item_name, "x");
  auto bad = record::FromJsonText(R"({"itemId":"3"})", item);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "参数 itemId 应为整数，收到的是文本 \"3\"");
}

}  // namespace
