/*
 * Checks the text the JSON writer produces in two ways: against literal expected strings, and
 * against DumpThroughTree, which has to give the same bytes for the same value. Escaping is tried
 * alone through Escaped, then with random bytes, then inside whole records. The sample records
 * cover nesting, lists, inheritance, dates, decimals, optionals and field tags. Their described
 * member order is the order expected in the output, so moving a member changes the wanted strings.
 */
#include "framework/record/json_writer.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/decimal/decimal.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"
#include "framework/record/write_json.h"
#include "support/tree_dump.h"

namespace {

using testing_support::DumpThroughTree;

using nlohmann::ordered_json;

// Member names are written in camel case, so inner_name is expected as innerName.
struct Inner {
  std::string inner_name;
  int64_t level = 0;
};
BOOST_DESCRIBE_STRUCT(Inner, (), (inner_name, level))

struct Outer {
  int64_t id = 0;
  std::string secret;
  std::string note;
  Inner inner;
  std::vector<Inner> children;
  datetime::Date signed_on;
  datetime::Datetime created_at;
  decimal::Decimal amount;
  bool active = false;
  double ratio = 0;
  std::optional<int64_t> parent;
  // The "-" name keeps secret out of the output even when it is set, as ValueKinds does with
  // "hidden". With omit_empty, note is left out while it is empty, unlike parent and created_at,
  // which are written as null when unset.
  static constexpr record::FieldTag kFieldTags[] = {{.member = "secret", .json = "-"},
                                                    {.member = "note", .omit_empty = true}};
};
BOOST_DESCRIBE_STRUCT(Outer, (),
                      (id, secret, note, inner, children, signed_on, created_at, amount, active,
                       ratio, parent))

struct Derived : Inner {
  std::string extra;
};
BOOST_DESCRIBE_STRUCT(Derived, (Inner), (extra))

std::string Escaped(std::string_view text) {
  // The escaped text is appended without surrounding quotes, so the wanted strings below carry
  // none.
  std::string out;
  record::AppendJsonEscaped(out, text);
  return out;
}

TEST(JsonWriter, TextEscapes) {
  struct Case {
    std::string in;
    std::string want;
  };
  // Malformed UTF-8 is replaced by U+FFFD, and the number of replacements matters. A valid start
  // that is cut short gives one for the whole piece: E2 82 becomes a single mark. Bytes that
  // cannot start or continue a sequence get one each: C0 AF gives two, and F4 90 80 80, above
  // U+10FFFF, gives four. The literals around "A" are split because A is a hex digit and would be
  // taken into the \x82 escape.
  const std::vector<Case> cases = {
      {"plain 中文", "plain 中文"},
      {"<a href=\"x\">&</a>", "\\u003ca href=\\\"x\\\"\\u003e\\u0026\\u003c/a\\u003e"},
      {"back\\slash", "back\\\\slash"},
      {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
      {std::string("\x00\x01\x1f\x7f", 4), "\\u0000\\u0001\\u001f\x7f"},
      {"line\xE2\x80\xA8para\xE2\x80\xA9", "line\\u2028para\\u2029"},
      {"\xE2\x80\xA7", "\xE2\x80\xA7"},  // U+2027 is kept
      {"a\xff", "a\xEF\xBF\xBD"},        // bad lead byte
      {"\x80x", "\xEF\xBF\xBDx"},        // stray continuation byte
      {"\xE2\x82", "\xEF\xBF\xBD"},      // cut short at the end
      {"\xE2\x82"
       "A",
       "\xEF\xBF\xBD"
       "A"},                                                     // broken by ASCII, which is kept
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: two bad leads
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                  // four-byte sequence kept
      {"\xEF\xBF\xBF\xE1\x80\x80", "\xEF\xBF\xBF\xE1\x80\x80"},  // highest and lowest kept
      {"\xE4\xB8", "\xEF\xBF\xBD"},                              // Chinese cut short
      {"\xE4\xB8\xE4\xB8\xAD", "\xEF\xBF\xBD\xE4\xB8\xAD"},      // broken, then whole
      {"\xE4\xC0\xAD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // no continuation
  };
  for (const auto& c : cases) EXPECT_EQ(Escaped(c.in), c.want) << c.in;
}

TEST(JsonWriter, AnyBytesGiveTheSameTextAsTheTreeDump) {
  // A fixed seed repeats the same texts on each run, so a mismatch can be reproduced.
  std::mt19937 random(20261226);
  const std::string alphabet = std::string("aZ<>&\"\\\n\x01\x7f", 10) +
                               "\xC2\xA9\xE2\x80\xA8\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xFF\xC0\xED";
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const size_t length = random() % 12;
    // Picks single bytes, not characters, so the multi-byte sequences in the alphabet are mostly
    // torn apart and joined wrongly. Lengths run from 0 to 11, which includes the empty text.
    for (size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    // The failure message escapes everything outside ASCII and replaces bad bytes, because
    // nlohmann's default dump throws on invalid UTF-8.
    ASSERT_EQ(record::DumpJsonText(ordered_json(text)), DumpThroughTree(ordered_json(text)))
        << "bytes: "
        << ordered_json(text).dump(-1, ' ', true, ordered_json::error_handler_t::replace);
  }
}

TEST(JsonWriter, ValueKinds) {
  // note, created_at and parent stay unset on purpose, to show an omitted field beside two nulls.
  Outer outer;
  outer.id = 7;
  outer.secret = "hidden";
  outer.inner = {"in", 2};
  outer.children = {{"c1", 1}, {"c2", 2}};
  outer.signed_on = datetime::Date::FromLocal(2024, 3, 5);
  outer.amount = *decimal::Decimal::Parse("1200.50");
  outer.active = true;
  // A whole number in a double keeps its fraction mark and is expected as 2.0.
  outer.ratio = 2;
  struct Case {
    std::string name;
    std::string got;
    std::string want;
  };
  // The lowest int64 is spelled as a subtraction because 9223372036854775808 does not fit in a
  // signed 64-bit literal. Together with the highest uint64 it shows that integers are written
  // without passing through a double.
  const std::vector<Case> cases = {
      {"record", record::JsonText(outer),
       R"({"id":7,"inner":{"innerName":"in","level":2},"children":[{"innerName":"c1","level":1},)"
       R"({"innerName":"c2","level":2}],"signedOn":"2024-03-05","createdAt":null,)"
       R"("amount":"1200.5","active":true,"ratio":2.0,"parent":null})"},
      {"embedded base first", record::JsonText(Derived{{"n", 1}, "x"}),
       R"({"innerName":"n","level":1,"extra":"x"})"},
      {"empty list", record::JsonText(std::vector<Inner>{}), "[]"},
      {"datetime", record::JsonText(datetime::Datetime::FromLocal(2024, 3, 5, 14, 7, 9)),
       R"("2024-03-05 14:07:09")"},
      {"zero decimal", record::JsonText(decimal::Decimal()), R"("0")"},
      {"integers", record::JsonText(std::vector<int64_t>{-9223372036854775807 - 1, 0, 42}),
       "[-9223372036854775808,0,42]"},
      {"unsigned", record::JsonText(uint64_t{18446744073709551615u}), "18446744073709551615"},
      {"optional set", record::JsonText(std::optional<int64_t>(3)), "3"},
      {"text", record::JsonText(std::string("<b>")), R"("\u003cb\u003e")"},
      {"literal", record::JsonText("x"), R"("x")"},
      {"double", record::JsonText(0.1), "0.1"},
      {"free value",
       record::JsonText(ordered_json{{"z", 1}, {"a", {1.5, nullptr, "s"}}, {"m", {{"k", false}}}}),
       R"({"z":1,"a":[1.5,null,"s"],"m":{"k":false}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(JsonWriter, NoteIsWrittenOnceSet) {
  Outer outer;
  outer.note = "n";
  // The searched piece runs from id to inner, so it also fixes the place of note and the absence
  // of secret before it.
  EXPECT_NE(record::JsonText(outer).find(R"("id":0,"note":"n","inner")"), std::string::npos);
}

TEST(JsonWriter, RecordsGiveTheSameTextAsTheTreeDump) {
  Outer outer;
  outer.note = "<&>\xE2\x80\xA8\xff";
  outer.children = {{"\x80", -1}};
  outer.created_at = datetime::Datetime::FromLocal(1999, 12, 31, 23, 59, 58);
  outer.amount = *decimal::Decimal::Parse("-0.10");
  outer.parent = 5;
  // One row has awkward values, among them broken bytes in a nested list, and the other is all
  // defaults, so set and unset fields are both compared.
  std::vector<Outer> rows = {outer, Outer{}};
  EXPECT_EQ(record::JsonText(rows), DumpThroughTree(record::ToJson(rows)));
}

}  // namespace
