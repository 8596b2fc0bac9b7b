/*
 * Table-driven checks of the helpers behind requests, lists and exports: client addresses,
 * splitting and id parsing, text formatting, field lookup by name, export cells and paging. Each
 * test runs its rows through one helper and traces the row, so a failure names its input. The
 * lookup and paging tests share small records declared here, which Boost.Describe makes visible to
 * the generic code.
 */
#include <gtest/gtest.h>

#include "app/dto/page_request.h"
#include "app/service/list_support.h"
#include "common/utils/client_ip.h"
#include "common/utils/export_value.h"
#include "common/utils/string_utils.h"
#include "framework/record/record.h"
#include "framework/text/split.h"

namespace {

// The first item of the forwarded list wins after trimming, then X-Real-IP, then the remote
// address without its port. "::1" from whichever source becomes 127.0.0.1. The text is not checked
// to be an address, so "not-an-ip" comes back as it is.
TEST(ClientIp, HeadersThenRemoteAddress) {
  struct Case {
    const char* remote;
    const char* forwarded_for;
    const char* real_ip;
    const char* want;
  };
  const Case cases[] = {
      {"10.1.1.1:5000", " 10.0.0.7 , 172.16.0.1", "", "10.0.0.7"},
      {"10.1.1.1:5000", "::1", "", "127.0.0.1"},
      {"10.1.1.1:5000", "not-an-ip", "", "not-an-ip"},
      // An empty first item falls through to X-Real-IP, then to the remote address.
      {"10.1.1.1:5000", ",172.16.0.1", "192.168.0.9", "192.168.0.9"},
      {"10.1.1.1:5000", " ,172.16.0.1", "", "10.1.1.1"},
      {"10.1.1.1:5000", "", "::1", "127.0.0.1"},
      {"10.1.1.1:5000", "", " 192.168.0.9", " 192.168.0.9"},  // X-Real-IP is not trimmed
      {"[::1]:51000", "", "", "127.0.0.1"},
      {"[fe80::1%eth0]:80", "", "", "fe80::1%eth0"},
      {"", "", "", "未知IP"},
      {"localhost", "", "", "localhost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.remote) + " | " + c.forwarded_for + " | " + c.real_ip);
    EXPECT_EQ(utils::GetClientIP(c.remote, c.forwarded_for, c.real_ip), c.want);
  }
}

// JoinHostPort puts brackets round an IPv6 host so that its colons can't be taken for the port's,
// and ExtractIPFromAddr takes them off again. Text without a readable host and port, such as
// "[broken", comes back unchanged.
TEST(ClientIp, ExtractIPFromAddrAndJoinHostPort) {
  EXPECT_EQ(utils::ExtractIPFromAddr("[::1]:8080"), "::1");
  EXPECT_EQ(utils::ExtractIPFromAddr("192.168.1.5:53012"), "192.168.1.5");
  EXPECT_EQ(utils::ExtractIPFromAddr("host"), "host");
  EXPECT_EQ(utils::ExtractIPFromAddr("[broken"), "[broken");
  EXPECT_EQ(utils::JoinHostPort("::1", 80), "[::1]:80");
  EXPECT_EQ(utils::JoinHostPort("10.0.0.1", 80), "10.0.0.1:80");
  EXPECT_EQ(utils::ExtractIPFromAddr(utils::JoinHostPort("fe80::2", 1)), "fe80::2");
}

// A text with n separators gives n + 1 pieces, so ",1," gives three and the empty text gives one
// empty piece. An empty separator splits nothing.
TEST(Split, EverySeparatorSplitsAndEmptyPiecesStay) {
  struct Case {
    const char* text;
    const char* separator;
    // These views point into string literals, so they stay valid for the whole test.
    std::vector<std::string_view> want;
  };
  const Case cases[] = {
      {"", ",", {""}},
      {"1", ",", {"1"}},
      {"1,,2", ",", {"1", "", "2"}},
      {",1,", ",", {"", "1", ""}},
      {"a, b", ",", {"a", " b"}},
      {"a--b-c", "--", {"a", "b-c"}},
      {"a,b", "", {"a,b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " | " + c.separator);
    EXPECT_EQ(text::Split(c.text, c.separator), c.want);
  }
}

// Selections are trimmed, path id lists are not; a piece that is no integer is skipped.
TEST(IdLists, KeepTheIntegerPiecesInOrder) {
  struct Case {
    const char* text;
    std::vector<int64_t> trimmed;
    std::vector<int64_t> untrimmed;
  };
  // In " 5 ,6" the piece " 5 " is an integer only once trimmed, so the untrimmed parser keeps just
  // 6. 9223372036854775808 is one past INT64_MAX and is skipped like any other bad piece, and
  // duplicates stay.
  const Case cases[] = {
      {"", {}, {}},
      {"3,1,3", {3, 1, 3}, {3, 1, 3}},
      {" 5 ,6", {5, 6}, {6}},
      {"1,,x,2,", {1, 2}, {1, 2}},
      {"9223372036854775808,-9223372036854775808", {INT64_MIN}, {INT64_MIN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(service::ParseIds(c.text), c.trimmed);
    EXPECT_EQ(service::ParseUntrimmedIds(c.text), c.untrimmed);
  }
}

// Unlike the id lists above, one bad item fails the whole parse. The message starts with the item
// itself, so "1,,2" gives one that starts with nothing. Empty text is an empty list, yet the empty
// item after the comma in "1," is an error.
TEST(StringToIntSlice, ParsesEveryItemOrNamesTheFirstBadOne) {
  struct Case {
    const char* text;
    std::vector<int64_t> want;
    const char* error;  // nullptr: success
  };
  const Case cases[] = {
      {"", {}, nullptr},
      {"5,5", {5, 5}, nullptr},
      {"3,-2,+7", {3, -2, 7}, nullptr},
      {"9223372036854775807,-9223372036854775808", {INT64_MAX, INT64_MIN}, nullptr},
      {"3,x", {}, R"(x转换失败：strconv.ParseInt: parsing "x": invalid syntax)"},
      {"1,,2", {}, R"(转换失败：strconv.ParseInt: parsing "": invalid syntax)"},
      {"1,", {}, R"(转换失败：strconv.ParseInt: parsing "": invalid syntax)"},
      {"1, 2", {}, R"( 2转换失败：strconv.ParseInt: parsing " 2": invalid syntax)"},
      {"9223372036854775808",
       {},
       R"(9223372036854775808转换失败：strconv.ParseInt: parsing "9223372036854775808": value out of range)"},
      {"-", {}, R"(-转换失败：strconv.ParseInt: parsing "-": invalid syntax)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto result = utils::StringToIntSlice(c.text, ",");
    if (c.error == nullptr) {
      // ASSERT leaves the test here on an error, so the next line never reads a value that isn't
      // there.
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_EQ(*result, c.want);
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), c.error);
    }
  }
}

// Fullwidth and Arabic-Indic digits count, but a superscript two is no decimal digit.
// "\xEF\xBC\x91" is the UTF-8 form of the fullwidth one; without its last byte it is malformed and
// gives false.
TEST(IsNumeric, DecimalDigitsOfAnyScript) {
  struct Case {
    const char* text;
    bool want;
  };
  const Case cases[] = {
      {"", false},     {"12a", false}, {"-1", false},          {"0042", true},
      {"１２", true},  {"٣", true},    {"1.5", false},         {"²", false},
      {"\xFF", false}, {"12 ", false}, {"\xEF\xBC\x91", true}, {"\xEF\xBC", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(utils::IsNumeric(c.text), c.want);
  }
}

// The ampersand of an existing reference is escaped again, so "&amp;" becomes "&amp;amp;".
// Escaping twice therefore changes the text.
TEST(HtmlEscape, WritesTheFiveMarkupCharactersAsReferences) {
  EXPECT_EQ(utils::HtmlEscape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&#34;e&#39;f");
  EXPECT_EQ(utils::HtmlEscape("合同 &amp;"), "合同 &amp;amp;");
  EXPECT_EQ(utils::HtmlEscape(""), "");
}

// Each item becomes its number, the mark "、", the prefix and the text. The separator stands only
// between items, so an empty list gives empty text.
TEST(JoinNumbered, NumbersFromOne) {
  EXPECT_EQ(utils::JoinNumbered({"a", "b"}, "错误：", "<br/>"), "1、错误：a<br/>2、错误：b");
  EXPECT_EQ(utils::JoinNumbered({"x"}, "", ","), "1、x");
  EXPECT_EQ(utils::JoinNumbered({}, "", ","), "");
}

// "中" takes three bytes, so size 4 leaves room for one zero. Text longer than the size keeps its
// right end, "12345" becoming "2345", and a size of zero or less gives empty text.
TEST(Padl, CountsBytes) {
  struct Case {
    const char* text;
    int64_t size;
    const char* want;
  };
  const Case cases[] = {
      {"7", 4, "0007"}, {"2025", 4, "2025"}, {"12345", 4, "2345"}, {"", 3, "000"},
      {"", 0, ""},      {"12", 0, ""},       {"5", -1, ""},        {"中", 4, "0中"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.size));
    EXPECT_EQ(utils::Padl(c.text, c.size, "0"), c.want);
  }
}

// The first letter is raised too. Empty parts from doubled or outer underscores vanish, and
// capitals already inside a part stay.
TEST(ToCamelCase, JoinsTheParts) {
  EXPECT_EQ(utils::ToCamelCase("create_time"), "CreateTime");
  EXPECT_EQ(utils::ToCamelCase("htbh"), "Htbh");
  EXPECT_EQ(utils::ToCamelCase("user__id"), "UserId");
  EXPECT_EQ(utils::ToCamelCase("_lead_"), "Lead");
  EXPECT_EQ(utils::ToCamelCase("UserName"), "UserName");
  EXPECT_EQ(utils::ToCamelCase(""), "");
}

struct BaseEntity {
  std::string create_by;
  datetime::Datetime create_time;
  std::string remarks;
};
// Lookup by name sees only the members listed here, so a new field must be added to the list as
// well.
BOOST_DESCRIBE_STRUCT(BaseEntity, (), (create_by, create_time, remarks))

struct SysUser : BaseEntity {
  int64_t user_id = 0;
  std::string user_name;
  std::string remarks;  // shadows the base field
  std::optional<int> level;
  decimal::Decimal amount;
  std::vector<int> tags;
};
BOOST_DESCRIBE_STRUCT(SysUser, (BaseEntity), (user_id, user_name, remarks, level, amount, tags))

TEST(FindFieldValue, ExactNameThenCamelCaseThenEmbeddedRecords) {
  // Both remarks fields get different values, so the lookup shows which one it reached. The base
  // one needs the qualified name because the derived field hides it.
  SysUser u;
  u.user_id = 7;
  u.user_name = "admin";
  u.remarks = "own";
  u.create_by = "root";
  u.BaseEntity::remarks = "base";

  struct Case {
    const char* key;
    // Two kinds of nothing are kept apart: nullopt means that no field has this name, while an
    // empty ExportValue means that the field exists but has no value to export, as with the tags
    // vector.
    std::optional<utils::ExportValue> want;
  };
  const Case cases[] = {
      {"user_name", std::string("admin")}, {"UserName", std::string("admin")},
      {"userName", std::string("admin")},  {"user_id", int64_t{7}},
      {"remarks", std::string("own")},  // own fields before embedded ones
      {"create_by", std::string("root")},  {"CreateBy", std::string("root")},
      {"level", utils::ExportValue()},  // an empty optional is no value
      {"tags", utils::ExportValue()},      {"username", std::nullopt},
      {"missing", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(utils::FindFieldValue(u, c.key), c.want);
  }
  // A plain int has no described members, so the lookup finds no field.
  EXPECT_EQ(utils::FindFieldValue(42, "user_id"), std::nullopt);
}

// A zero double or decimal, false and a zero date give an empty cell, but an integer 0 is written
// as 0. Dates become text, while a non-zero decimal becomes a number.
TEST(FormatExportValue, CellsByKind) {
  using utils::CellValue;
  using utils::ExportValue;
  struct Case {
    const char* name;
    ExportValue value;
    CellValue want;
  };
  const Case cases[] = {
      {"none", ExportValue(), std::string()},
      {"true", true, std::string("是")},
      {"false", false, std::string()},
      {"int 0", int64_t{0}, int64_t{0}},
      {"int", int64_t{-3}, int64_t{-3}},
      {"double 0", 0.0, std::string()},
      {"double", 2.5, 2.5},
      {"text", std::string("x"), std::string("x")},
      {"zero date", datetime::Date(), std::string()},
      {"date", datetime::Date::FromLocal(2024, 3, 5, 10), std::string("2024-03-05")},
      {"zero datetime", datetime::Datetime(), std::string()},
      {"datetime", datetime::Datetime::FromLocal(2024, 3, 5, 14, 7, 9),
       std::string("2024-03-05 14:07:09")},
      {"zero decimal", decimal::Decimal(), std::string()},
      {"decimal", *decimal::Decimal::Parse("12.5"), 12.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utils::FormatExportValue(c.value), c.want);
  }
  // NaN is unequal even to itself, so it can't be a row of the table above.
  EXPECT_TRUE(std::isnan(std::get<double>(utils::FormatExportValue(ExportValue(std::nan(""))))));
  EXPECT_EQ(utils::FormatExportValue(std::optional<ExportValue>()), CellValue(std::string()));
}

struct UserListRequest : dto::PageRequest {
  std::string user_name;
};
// Naming PageRequest as the base lets the binder fill the page fields together with user_name.
BOOST_DESCRIBE_STRUCT(UserListRequest, (dto::PageRequest), (user_name))

TEST(PageRequest, OffsetSkipsWholePages) {
  struct Case {
    int64_t page_num;
    int64_t page_size;
    int64_t want;
  };
  // The offset is (page_num - 1) * page_size, so page 3 of 10 starts at 20. A page or size below 1
  // gives 0, and a product too large for int64_t stops at INT64_MAX.
  const Case cases[] = {{3, 10, 20},
                        {1, 10, 0},
                        {0, 10, 0},
                        {-5, 10, 0},
                        {2, -1, 0},
                        {4, 0, 0},
                        {INT64_MAX, INT64_MAX, INT64_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page_num) + " x " + std::to_string(c.page_size));
    EXPECT_EQ((dto::PageRequest{c.page_num, c.page_size}.Offset()), c.want);
  }
}

TEST(PageRequest, BindsFromFormAndJsonKeys) {
  UserListRequest form;
  const std::map<std::string, std::string> query = {
      {"pageNum", "3"}, {"pageSize", "10"}, {"userName", "ad"}};
  ASSERT_TRUE(record::FromForm(
                  [&](const std::string& key) -> std::optional<std::string> {
                    // A key absent from the query must give nullopt, which differs from a key
                    // present with empty text.
                    auto it = query.find(key);
                    if (it == query.end()) return std::nullopt;
                    return it->second;
                  },
                  form)
                  .ok());
  EXPECT_EQ(form.page_num, 3);
  EXPECT_EQ(form.page_size, 10);
  EXPECT_EQ(form.user_name, "ad");
  EXPECT_EQ(form.Offset(), 20);

  UserListRequest body;
  // The body leaves out userName and still binds, so a missing key is no error.
  ASSERT_TRUE(record::FromJsonText(R"({"pageNum":2,"pageSize":15})", body).ok());
  EXPECT_EQ(body.Offset(), 15);
}

}  // namespace
