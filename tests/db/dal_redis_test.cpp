/*
 * Exercises the Redis client against the run's own server: values and expiries, counters, key
 * lists, error texts and access by password. Most cases share the client that InitForTests sets
 * up, while the last two open clients of their own. Keys carry a common prefix and nearly all
 * expire, so leftovers fade, but a quick second run can still meet them.
 */
#include "framework/dal/redis.h"

#include <gtest/gtest.h>

#include <string>

#include "config/config.h"
#include "support/test_env.h"

namespace {

using namespace std::chrono_literals;

class RedisTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::InitForTests(); }

  dal::RedisClient& redis() { return *dal::RedisDb(); }
  // Keys of this binary only.
  static std::string Key(const std::string& name) {
    return config::Data().zdsoft.name + ":dal-test:" + name;
  }
};

TEST_F(RedisTest, SetGetAndTtl) {
  std::string key = Key("plain");
  // An expiry of 0s stores the key without one, which Ttl reports as -1; -2 stands for a key that
  // does not exist. The line break inside the value checks that it is not cut at the protocol's
  // own line ends.
  ASSERT_TRUE(redis().Set(key, "value with spaces\r\n and 汉字", 0s).ok());
  auto value = redis().Get(key);
  ASSERT_TRUE(value.ok()) << value.error();
  EXPECT_EQ(*value, "value with spaces\r\n and 汉字");
  EXPECT_EQ(*redis().Ttl(key), -1);

  ASSERT_TRUE(redis().Set(key, "short-lived", 100s).ok());
  auto ttl = redis().Ttl(key);
  ASSERT_TRUE(ttl.ok()) << ttl.error();
  // Time may pass between the two calls, so only the range can be checked, not exactly 100.
  EXPECT_GT(*ttl, 0);
  EXPECT_LE(*ttl, 100);
  EXPECT_EQ(*redis().Ttl(Key("never set")), -2);
}

TEST_F(RedisTest, MissingKeyIsRedisNil) {
  auto value = redis().Get(Key("missing"));
  ASSERT_FALSE(value.ok());
  EXPECT_EQ(value.error(), "redis: nil");
}

TEST_F(RedisTest, GetDelGivesTheValueOnce) {
  std::string key = Key("once");
  ASSERT_TRUE(redis().Set(key, "1234", 60s).ok());
  auto first = redis().GetDel(key);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(*first, "1234");
  auto second = redis().GetDel(key);
  // The first call removed the key, so the second gets the same error as a key never set.
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "redis: nil");
}

TEST_F(RedisTest, IncrWithExpiryCountsAndKeepsAnExpiry) {
  std::string key = Key("count");
  // A counter left by a run within the last 600 seconds would otherwise start above 1.
  ASSERT_TRUE(redis().Del({key}).ok());
  for (int64_t expected = 1; expected <= 3; ++expected) {
    auto count = redis().IncrWithExpiry(key, 600s);
    ASSERT_TRUE(count.ok()) << count.error();
    EXPECT_EQ(*count, expected);
  }
  auto ttl = redis().Ttl(key);
  ASSERT_TRUE(ttl.ok());
  EXPECT_GT(*ttl, 0);
  EXPECT_LE(*ttl, 600);
}

TEST_F(RedisTest, KeysMGetAndDel) {
  ASSERT_TRUE(redis().Set(Key("group:a"), "A", 60s).ok());
  ASSERT_TRUE(redis().Set(Key("group:b"), "B", 60s).ok());
  auto keys = redis().Keys(Key("group:*"));
  ASSERT_TRUE(keys.ok()) << keys.error();
  EXPECT_EQ(keys->size(), 2u);
  auto values = redis().MGet({Key("group:a"), Key("group:none"), Key("group:b")});
  ASSERT_TRUE(values.ok()) << values.error();
  // Values come back in the order asked for, with an empty place where a key is missing.
  EXPECT_EQ(*values, (std::vector<std::optional<std::string>>{"A", std::nullopt, "B"}));
  auto removed = redis().Del({Key("group:a"), Key("group:b"), Key("group:none")});
  ASSERT_TRUE(removed.ok()) << removed.error();
  EXPECT_EQ(*removed, 2);
  // Redis itself rejects DEL without keys, yet an empty list has to count as 0 here.
  EXPECT_EQ(*redis().Del({}), 0);
}

TEST_F(RedisTest, ServerErrorsAreReported) {
  std::string key = Key("not a number");
  ASSERT_TRUE(redis().Set(key, "abc", 60s).ok());
  // The text abc cannot be incremented, so the server answers with an error; the Ping afterwards
  // shows that the shared client survives it.
  auto count = redis().IncrWithExpiry(key, 60s);
  ASSERT_FALSE(count.ok());
  EXPECT_NE(count.error().find("not an integer"), std::string::npos) << count.error();
  EXPECT_TRUE(redis().Ping().ok()) << "the context stays usable";
}

// The run's Redis, like the one the run command prepares, holds sign-in records and captcha
// answers for password holders only.
TEST_F(RedisTest, RecordsAreReadableOnlyWithThePassword) {
  std::string key = Key("record");
  ASSERT_TRUE(redis().Set(key, R"({"userName":"admin"})", 60s).ok());
  const config::Config& c = config::Data();
  // Without a password on the server the refusals below could not occur, so the case stops here.
  ASSERT_FALSE(c.redis.password.empty());
  for (const std::string& password : {std::string(), std::string("wrong")}) {
    SCOPED_TRACE(password);
    auto stranger = dal::RedisClient::Connect({c.redis.host, c.redis.port, 0, password});
    if (!stranger.ok()) continue;  // refused at connection: nothing read
    auto read = (*stranger)->Get(key);
    ASSERT_FALSE(read.ok());
    EXPECT_NE(read.error().find(password.empty() ? "NOAUTH" : "WRONGPASS"), std::string::npos)
        << read.error();
    // Deleting has to fail as well; the holder's read at the end confirms that the record is still
    // there.
    EXPECT_FALSE((*stranger)->Del({key}).ok());
  }
  auto holder = dal::RedisClient::Connect({c.redis.host, c.redis.port, 0, c.redis.password});
  ASSERT_TRUE(holder.ok()) << holder.error();
  auto read = (*holder)->Get(key);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, R"({"userName":"admin"})");
}

TEST_F(RedisTest, UnreachableServerFailsWithoutEndingTheProcess) {
  auto client = dal::RedisClient::Connect({"127.0.0.1", 1, 0, ""});
  ASSERT_TRUE(client.ok()) << "connecting is lazy";
  // The first command is what reaches for the server, so the failure appears here and names the
  // host and port.
  auto ping = (*client)->Ping();
  ASSERT_FALSE(ping.ok());
  EXPECT_NE(ping.error().find("127.0.0.1:1"), std::string::npos) << ping.error();
}

}  // namespace
