// The header fields of a message: ordered by name without regard to letter case, equal names in
// the order they were added, found and removed by any spelling of the name.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/http/message.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

Fields InOrder(const http::Headers& headers) { return Fields(headers.begin(), headers.end()); }

TEST(HttpHeaders, OrderedByNameAndThenByAddition) {
  http::Headers headers;
  headers.emplace("X-Frame", "1");
  headers.emplace("content-type", "a");
  headers.emplace("Accept", "x");
  headers.emplace("Content-Type", "b");
  headers.emplace("CONTENT-TYPE", "c");
  headers.emplace("Content", "d");
  EXPECT_EQ(InOrder(headers), (Fields{{"Accept", "x"},
                                      {"Content", "d"},
                                      {"content-type", "a"},
                                      {"Content-Type", "b"},
                                      {"CONTENT-TYPE", "c"},
                                      {"X-Frame", "1"}}));
}

TEST(HttpHeaders, FoundCountedAndRemovedByAnySpelling) {
  http::Headers headers;
  for (const char* name : {"Set-Cookie", "Host", "set-cookie", "Vary"}) headers.emplace(name, name);
  EXPECT_EQ(headers.find("SET-COOKIE")->second, "Set-Cookie");
  EXPECT_EQ(headers.count("Set-cookie"), 2u);
  EXPECT_EQ(headers.find("Cookie"), headers.end());
  EXPECT_EQ(http::HeaderValue(headers, "host"), "Host");
  EXPECT_EQ(http::HeaderValue(headers, "Age"), "");
  EXPECT_EQ(headers.erase("SET-COOKIE"), 2u);
  EXPECT_EQ(headers.erase("Set-Cookie"), 0u);
  EXPECT_EQ(InOrder(headers), (Fields{{"Host", "Host"}, {"Vary", "Vary"}}));
}

}  // namespace
