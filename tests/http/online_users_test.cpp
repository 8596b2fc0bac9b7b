// Online users over real HTTP: the list read from the sign-in records in Redis with its filters
// and paging, and forcing sign-ins out, after which their next request is refused.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/dto/page_request.h"
#include "app/service/system/online_user_service.h"
#include "framework/dal/executor.h"
#include "framework/dal/gorm.h"
#include "support/api_test_support.h"

namespace {

using nlohmann::json;
using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::CreateUser;
using testing_support::OperLogRows;
using testing_support::UniqueName;

// Two plain tests call the service's helpers directly; the others go through a fixture that signs
// in a fresh admin client before each test. There, SignIn creates a user, logs it in on its own
// client and looks up the token id through the admin's list. Tests then force that token out as
// admin and use the user's own client to see whether the session still answers. Unique user names
// keep the counts exact while other sign-ins share the same store.
constexpr const char* kPassword = "online-test-pass";

// A page number below 1 counts as page 1 and a page size below 1 as 10. So {2, -4} skips ten of
// the eleven rows and leaves {11}, {3, 5} also skips ten, and {4, 5} starts past the end and gives
// no rows instead of failing.
TEST(OnlineUserPaging, PagesInMemoryByTheListRules) {
  std::vector<int> rows(11);
  for (int i = 0; i < 11; ++i) rows[i] = i + 1;
  struct Case {
    int64_t page_num;
    int64_t page_size;
    std::vector<int> expected;
  } cases[] = {
      {3, 5, {11}},       {4, 5, {}},    {0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {-1, 3, {1, 2, 3}}, {2, -4, {11}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.page_num) + "/" + std::to_string(c.page_size));
    dto::PageRequest page{.page_num = c.page_num, .page_size = c.page_size};
    EXPECT_EQ(service::PageInMemory(rows, page), c.expected);
  }
}

TEST(OnlineUserLocation, EmptyAndLocalAddresses) {
  EXPECT_EQ(service::GetLocationByIP(""), "未知");
  EXPECT_EQ(service::GetLocationByIP("127.0.0.1"), "内网地址");
}

class OnlineUserRoutes : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on with an admin
  // client that isn't signed in.
  void SetUp() override { ASSERT_FALSE(admin_.LoginAsAdmin().empty()); }

  // A new user signed in on its own client; returns the token id of the sign-in.
  std::string SignIn(ApiClient& client, std::string& user_name) {
    user_name = UniqueName("online");
    CreateUser(user_name, kPassword);
    // EXPECT is used because gtest's ASSERT macros return without a value and can't stand in a
    // function that returns a string.
    EXPECT_FALSE(client.Login(user_name, kPassword).empty());
    ApiAnswer list =
        admin_.Get("/system/onlineuser/list?pageNum=1&pageSize=10&userName=" + user_name);
    EXPECT_EQ(list.code(), 200);
    // Anything but one match gives an empty id, which callers must check before building a URL
    // from it.
    if (list.json["rows"].size() != 1) return "";
    return list.json["rows"][0]["tokenId"].get<std::string>();
  }

  ApiClient admin_;
};

TEST_F(OnlineUserRoutes, ListShowsSignInsAndFilters) {
  ApiClient user;
  std::string name;
  const std::string token_id = SignIn(user, name);
  ASSERT_FALSE(token_id.empty());
  ApiAnswer list = admin_.Get("/system/onlineuser/list?userName=" + name);
  ASSERT_EQ(list.json["rows"].size(), 1u);
  const json& row = list.json["rows"][0];
  EXPECT_EQ(row["userName"], name);
  EXPECT_EQ(row["ipaddr"], "127.0.0.1");
  EXPECT_EQ(row["loginLocation"], "内网地址");
  // Nineteen characters is the length of "YYYY-MM-DD HH:MM:SS".
  EXPECT_EQ(row["loginTime"].get<std::string>().size(), 19u);
  EXPECT_EQ(list.json["total"], 1);

  struct Case {
    std::string query;
    size_t rows;
  } cases[] = {
      {"userName=" + name + "&ipaddr=127.0", 1},
      {"userName=" + name + "&ipaddr=10.9.", 0},
      // Substrings are case-sensitive.
      {"userName=ONLINE" + name.substr(6), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(admin_.Get("/system/onlineuser/list?" + c.query).json["rows"].size(), c.rows);
  }
  // With no paging parameters the page holds at most ten rows, while the total still counts the
  // admin and the new user.
  ApiAnswer all = admin_.Get("/system/onlineuser/list");
  EXPECT_LE(all.json["rows"].size(), 10u);
  EXPECT_GE(all.json["total"].get<int64_t>(), 2);
}

TEST_F(OnlineUserRoutes, ForcedOutUserGets401OnNextRequest) {
  ApiClient user;
  std::string name;
  const std::string token_id = SignIn(user, name);
  ASSERT_FALSE(token_id.empty());
  // Shows the session works beforehand, so the later 401 comes from the forced sign-out.
  EXPECT_EQ(user.Get("/getInfo").code(), 200);

  ApiAnswer forced = admin_.Delete("/system/onlineuser/" + token_id);
  EXPECT_EQ(forced.code(), 200) << forced.body;
  EXPECT_EQ(forced.msg(), "成功");
  EXPECT_EQ(OperLogRows("强制退出用户[" + name + "]"), 1);
  EXPECT_EQ(user.Get("/getInfo").code(), 401);

  // The first call removed the record, so repeating it is an error here, unlike in the batch
  // route.
  ApiAnswer again = admin_.Delete("/system/onlineuser/" + token_id);
  EXPECT_EQ(again.code(), 500);
  EXPECT_EQ(again.msg(), "redis: nil");
}

TEST_F(OnlineUserRoutes, BatchForcesOutTheLiveSignInsAndSkipsMissingOnes) {
  ApiClient user;
  std::string name;
  const std::string token_id = SignIn(user, name);
  ASSERT_FALSE(token_id.empty());

  ApiAnswer forced =
      admin_.Send("DELETE", "/system/onlineuser/batch",
                  json({{"tokenIds", {token_id, "no-such-token"}}}).dump(), "application/json");
  EXPECT_EQ(forced.code(), 200) << forced.body;
  EXPECT_EQ(OperLogRows("批量强制退出用户[" + name + "]"), 1);
  EXPECT_EQ(user.Get("/getInfo").code(), 401);

  // An empty array is accepted with nothing to do, while a number in its place is refused.
  ApiAnswer empty = admin_.Send("DELETE", "/system/onlineuser/batch",
                                json({{"tokenIds", json::array()}}).dump(), "application/json");
  EXPECT_EQ(empty.code(), 200);
  ApiAnswer bad =
      admin_.Send("DELETE", "/system/onlineuser/batch", "{\"tokenIds\": 5}", "application/json");
  EXPECT_EQ(bad.code(), 500);
}

// The admin account can hold several sign-ins at once, so the new one is found by comparing its
// token ids before and after the login.
TEST_F(OnlineUserRoutes, ForcingOutOwnSignInEndsOnlyThatSignIn) {
  auto admin_token_ids = [&] {
    std::set<std::string> ids;
    ApiAnswer list = admin_.Get("/system/onlineuser/list?pageSize=100000&userName=admin");
    // The name filter also matches longer names containing "admin", hence the exact comparison;
    // the huge page size keeps all matches on one page.
    for (const auto& row : list.json["rows"])
      if (row["userName"] == "admin") ids.insert(row["tokenId"].get<std::string>());
    return ids;
  };
  const std::set<std::string> before = admin_token_ids();
  ApiClient self;
  ASSERT_FALSE(self.LoginAsAdmin().empty());
  std::string own_id;
  for (const auto& id : admin_token_ids())
    if (!before.count(id)) own_id = id;
  ASSERT_FALSE(own_id.empty());

  ApiAnswer forced = self.Delete("/system/onlineuser/" + own_id);
  EXPECT_EQ(forced.code(), 200) << forced.body;
  EXPECT_EQ(self.Get("/getInfo").code(), 401);
  EXPECT_EQ(admin_.Get("/getInfo").code(), 200);
}

TEST_F(OnlineUserRoutes, GatesRefuseUsersWithoutThePermission) {
  ApiClient user;
  std::string name;
  ASSERT_FALSE(SignIn(user, name).empty());
  EXPECT_EQ(user.Get("/system/onlineuser/list").code(), 601);
  // The token doesn't exist, yet the answer is 601 and not the 500 of a missing record: permission
  // is checked before the lookup.
  EXPECT_EQ(user.Delete("/system/onlineuser/anything").code(), 601);
}

}  // namespace
