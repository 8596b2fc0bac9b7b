// The texts of the reading errors that list, save and sign-in answers carry as their message:
// in the system's own words, naming the key, the kind of value expected and what came.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/decimal/decimal.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace {

// One field for each kind of value the reader knows, since each kind has its own wording for what
// was expected.
struct SampleRequest {
  int64_t page_num = 0;
  uint64_t big_count = 0;
  bool is_asc = false;
  double ratio = 0;
  std::string user_name;
  std::vector<int64_t> role_ids;
  datetime::Date begin_date;
  datetime::Datetime send_time;
  decimal::Decimal amount;
};
// Lists the members for the record reader, which has no other way to find them. The keys are the
// member names in camel case, so page_num is read from pageNum.
BOOST_DESCRIBE_STRUCT(SampleRequest, (),
                      (page_num, big_count, is_asc, ratio, user_name, role_ids, begin_date,
                       send_time, amount))

struct Case {
  const char* input;
  const char* message;
};

// The first cases fail for the body as a whole, the others for one key. 9223372036854775808 is one
// more than the largest signed 64-bit value, so it is refused although it is written as an
// integer. Array items are counted from 1, and the null in [1, null, "x"] is passed over without
// an error, so the third item is the one named. The last text has 30 characters and is cut to 20
// plus an ellipsis.
TEST(ReadingErrors, JsonBodies) {
  const Case cases[] = {
      {"", "请求数据为空"},
      {"{\"pageNum\": 1,", "请求数据不是有效的 JSON"},
      {"[1, 2]", "请求数据应为 JSON 对象，收到的是数组"},
      {"\"text\"", "请求数据应为 JSON 对象，收到的是文本"},
      {R"({"pageNum": "abc"})", R"(参数 pageNum 应为整数，收到的是文本 "abc")"},
      {R"({"pageNum": 1.5})", "参数 pageNum 应为整数，收到的是数字 1.5"},
      {R"({"pageNum": 9223372036854775808})",
       "参数 pageNum 应为整数，收到的是数字 9223372036854775808"},
      {R"({"bigCount": true})", "参数 bigCount 应为非负整数，收到的是布尔值 true"},
      {R"({"isAsc": "yes"})", R"(参数 isAsc 应为布尔值，收到的是文本 "yes")"},
      {R"({"ratio": [1]})", "参数 ratio 应为数字，收到的是数组"},
      {R"({"userName": 7})", "参数 userName 应为文本，收到的是数字 7"},
      {R"({"userName": {"a": 1}})", "参数 userName 应为文本，收到的是对象"},
      {R"({"roleIds": "1,2"})", R"(参数 roleIds 应为数组，收到的是文本 "1,2")"},
      {R"({"roleIds": [1, null, "x"]})", R"(参数 roleIds 的第 3 项应为整数，收到的是文本 "x")"},
      {R"({"beginDate": "2024-02-30"})",
       R"(参数 beginDate 应为日期（yyyy-MM-dd），收到的是文本 "2024-02-30")"},
      {R"({"sendTime": "soon"})",
       R"(参数 sendTime 应为日期时间（yyyy-MM-dd HH:mm:ss），收到的是文本 "soon")"},
      {R"({"amount": "12a"})", R"(参数 amount 应为数字，收到的是文本 "12a")"},
      // A long text is cut on a character boundary.
      {R"({"pageNum": "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十"})",
       R"(参数 pageNum 应为整数，收到的是文本 "一二三四五六七八九十一二三四五六七八九十…")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // A new record for each case, so nothing read earlier can carry over.
    SampleRequest request;
    common::Status read = record::FromJsonText(c.input, request);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), c.message);
  }
}

// Query and form values arrive as text, so every message calls them text, even one made of digits.
// The 20 digits in the second case do not fit in 64 bits.
TEST(ReadingErrors, QueryAndFormValues) {
  const Case cases[] = {
      {"pageNum=abc", R"(参数 pageNum 应为整数，收到的是文本 "abc")"},
      {"pageNum=99999999999999999999",
       R"(参数 pageNum 应为整数，收到的是文本 "99999999999999999999")"},
      {"bigCount=-1", R"(参数 bigCount 应为非负整数，收到的是文本 "-1")"},
      {"isAsc=maybe", R"(参数 isAsc 应为布尔值，收到的是文本 "maybe")"},
      {"ratio=1,5", R"(参数 ratio 应为数字，收到的是文本 "1,5")"},
      {"beginDate=2024/01/01",
       R"(参数 beginDate 应为日期（yyyy-MM-dd），收到的是文本 "2024/01/01")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::string text = c.input;
    // Splits at the first equals sign; each case has one, so both substr calls stay in range.
    size_t eq = text.find('=');
    std::map<std::string, std::string> values = {{text.substr(0, eq), text.substr(eq + 1)}};
    SampleRequest request;
    // The reader asks this function for the keys of the record. Having no value for a key is not
    // an error, so the message names the one key that was sent.
    common::Status read = record::FromForm(
        [&](const std::string& key) -> std::optional<std::string> {
          auto it = values.find(key);
          if (it == values.end()) return std::nullopt;
          return it->second;
        },
        request);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), c.message);
  }
}

// Keys left out of the body are no error. 29 February is accepted because 2024 is a leap year, and
// the decimal amount may come as text.
TEST(ReadingErrors, ReadableValuesStillRead) {
  SampleRequest request;
  ASSERT_TRUE(record::FromJsonText(
                  R"({"pageNum": 2, "isAsc": true, "userName": "张三", "roleIds": [1, 2],
                      "beginDate": "2024-02-29", "amount": "12.50"})",
                  request)
                  .ok());
  EXPECT_EQ(request.page_num, 2);
  EXPECT_EQ(request.user_name, "张三");
  EXPECT_EQ(request.role_ids, (std::vector<int64_t>{1, 2}));
}

}  // namespace
