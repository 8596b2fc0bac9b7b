/*
 * Draws 200 UUIDs and checks the length, the dashes, the lowercase hex digits and the version
 * digit of each, and that no two are equal.
 */
#include "common/uuid/uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Uuid, NewIsARandomVersion4Uuid) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    auto id = uuid::New();
    ASSERT_TRUE(id.ok()) << id.error();
    const std::string& s = *id;
    SCOPED_TRACE(s);
    ASSERT_EQ(s.size(), 36u);
    for (size_t k = 0; k < s.size(); ++k) {
      if (k == 8 || k == 13 || k == 18 || k == 23) {
        EXPECT_EQ(s[k], '-');
      } else {
        EXPECT_TRUE((s[k] >= '0' && s[k] <= '9') || (s[k] >= 'a' && s[k] <= 'f'));
      }
    }
    EXPECT_EQ(s[14], '4');
    // The variant's top two bits are 10, which leaves 8, 9, a or b here.
    EXPECT_NE(std::string("89ab").find(s[19]), std::string::npos);
    seen.insert(s);
  }
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
