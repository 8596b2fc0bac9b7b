/*
 * Parses JSON text with nlohmann::json, passes it to service::ParseIdsFromInterface and compares
 * the ids in order, duplicates included. One table holds inputs that give ids, another those that
 * give an empty list, and a last test takes both ends of the 64-bit range.
 */
#include "app/service/common/id_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

struct IdCase {
  const char* json;
  std::vector<int64_t> ids;
};

TEST(IdReader, ReadsEveryJsonFormTheClientSends) {
  // An unreadable element is skipped and its neighbours are kept, so "3, 4,x" still gives 3 and 4.
  const IdCase cases[] = {
      {"3", {3}},
      {"7.9", {7}},
      {"-7.9", {-7}},  // the fraction goes toward zero
      {"\"3, 4,x\"", {3, 4}},
      {"\" 5 \"", {5}},
      {"\"+5,-6\"", {5, -6}},
      {"\"1,,2\"", {1, 2}},
      {"\"5,5\"", {5, 5}},
      {"[3, \"4\", \" 5\", true]", {3, 4}},  // array texts are not trimmed
      {"[1.5, null, {}, [2], \"x\", \"\", \"+3\", \"-4\", \"3 \"]", {1, 3, -4}},
      {"[5, 5]", {5, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(service::ParseIdsFromInterface(nlohmann::json::parse(c.json)), c.ids);
  }
}

TEST(IdReader, ValuesWithoutAnIdGiveNone) {
  const char* cases[] = {"\"\"", "\"x, y\"", "[]", "null", "true", "false", "{}", "{\"id\": 3}",
                         // beyond 64 bits
                         "1e30", "18446744073709551615", "\"9223372036854775808\"",
                         "[9223372036854775808.0]"};
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    EXPECT_TRUE(service::ParseIdsFromInterface(nlohmann::json::parse(c)).empty());
  }
}

TEST(IdReader, KeepsTheLargestIntegers) {
  // A double would round this value up to 9223372036854775808, so the exact result shows that the
  // integer is not read through one.
  EXPECT_EQ(service::ParseIdsFromInterface(nlohmann::json::parse("[9223372036854775807]")),
            std::vector<int64_t>{INT64_MAX});
  EXPECT_EQ(service::ParseIdsFromInterface(nlohmann::json::parse("\"-9223372036854775808\"")),
            std::vector<int64_t>{INT64_MIN});
}

}  // namespace
