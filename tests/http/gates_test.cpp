// The sign-in check and the permission gates in front of the handlers.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/middleware/auth.h"
#include "app/model/system/record_defaults.h"
#include "app/model/system/sys_menu.h"
#include "app/model/system/sys_user.h"
#include "app/router/admin_router.h"
#include "app/token/jwt_codec.h"
#include "app/token/token.h"
#include "common/types/redis_key.h"
#include "config/config.h"
#include "framework/dal/crud.h"
#include "framework/dal/gorm.h"
#include "framework/dal/redis.h"
#include "framework/datetime/datetime.h"
#include "framework/text/base64.h"
#include "support/api_test_support.h"

namespace {

using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::CreateRole;
using testing_support::CreateUser;
using testing_support::MenuIdByPerms;
using testing_support::UniqueName;

// Tests the gates in two ways. Whole requests through ApiClient show the codes a client gets: 401
// when the sign-in is missing or has lapsed, 601 when the user or the permission is refused.
// StepPasses and GetUserTokenKey run in-process on a hand-made request, for permission strings
// that belong to no route and for header texts that HTTP would change. SignIn makes a new user for
// each call, and TokenUuid leads from a token to its Redis record, which some tests delete or age.
constexpr const char* kPassword = "gate-pass";
// A route behind the sign-in check only, and one behind "system:logininfor:list".
constexpr const char* kSignedInRoute = "/getInfo";
constexpr const char* kGatedRoute = "/system/logininfor/list?pageNum=1&pageSize=1";

std::string TokenUuid(const std::string& token) {
  size_t first = token.find('.');
  // A JWT has three parts joined by dots, and this takes the middle one. In "aa.bbbb.cc" the dots
  // are at 2 and 7, so the cut starts at 3 and is 7 - 2 - 1 = 4 characters long.
  std::string segment = token.substr(first + 1, token.find('.', first + 1) - first - 1);
  // Needs a well-formed token, so callers first assert that the sign-in gave one. A payload
  // without the member gives an empty string.
  return nlohmann::json::parse(*text::Base64UrlDecode(segment)).value("uuid", "");
}

// Runs one gate step in-process on a request carrying the token; true when it let it pass.
bool StepPasses(const http::Handler& step, const std::string& token) {
  http::Request request;
  request.method = "GET";
  request.path = "/api/test";
  request.headers.emplace("Authorization", "Bearer " + token);
  http::Response response;
  http::Context ctx(request, response);
  // The step runs alone, without the sign-in check in front of it, so it has to find the user from
  // the header by itself. A refusal shows only in the aborted context; what was written to the
  // response is not looked at.
  step(ctx);
  return !ctx.IsAborted();
}

class Gates : public ::testing::Test {
 protected:
  // A signed-in user holding the roles given.
  std::string SignIn(const std::vector<int64_t>& roles, int64_t* user_id = nullptr) {
    std::string name = UniqueName("gate");
    int64_t id = CreateUser(name, kPassword, roles);
    if (user_id) *user_id = id;
    // This client goes away on return and only the token is kept; later requests carry it in a
    // header of their own.
    ApiClient client;
    return client.Login(name, kPassword);
  }

  ApiAnswer GetWith(const std::string& path, const std::string& authorization) {
    return client_.Get(path, {{"Authorization", authorization}});
  }

  // Never signs in, so a request carries just the header that the test passes.
  ApiClient client_;
};

TEST_F(Gates, MissingOrBadTokensAnswer401) {
  std::string token = SignIn({});
  ASSERT_FALSE(token.empty());
  // Takes the uuid of a live sign-in and the usual issuer and audience, which leaves the signing
  // key as the reason for the refusal.
  token::SysUserClaim claims{TokenUuid(token), token::kIssuer, {token::kAudience}, 0, 0};
  auto foreign = token::SignClaims(claims, "some-other-secret");
  ASSERT_TRUE(foreign.ok());
  // The payload stays encoded as it was and gets a new header in front. The closing dot keeps the
  // three-part form with an empty signature.
  std::string payload = token.substr(token.find('.') + 1);
  payload = payload.substr(0, payload.find('.'));
  std::string alg_none =
      text::Base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + "." + payload + ".";

  struct Case {
    const char* name;
    // No value sends no header at all, while an empty string sends an empty one.
    std::optional<std::string> header;
  };
  const Case cases[] = {
      {"no header", std::nullopt},
      {"empty header", ""},
      {"scheme only", "Bearer"},
      {"lower-case scheme", "bearer " + token},
      {"two blanks", "Bearer  " + token},
      {"other scheme", "Token " + token},
      {"not a token", "Bearer abc.def.ghi"},
      {"signed with another key", "Bearer " + *foreign},
      {"alg none", "Bearer " + alg_none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ApiAnswer answer = c.header ? GetWith(kSignedInRoute, *c.header) : client_.Get(kSignedInRoute);
    // A refusal travels in the code of the JSON body; the HTTP status stays 200.
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.code(), 401);
    EXPECT_EQ(answer.msg(), "未登录");
  }
  // The same token passes when sent properly, so the cases above failed through the header or the
  // token's form and not through a bad sign-in.
  EXPECT_EQ(GetWith(kSignedInRoute, "Bearer " + token).code(), 200);
}

// HTTP drops blanks around a header value on the way in, so these reach the key reader directly.
TEST_F(Gates, HeaderMustBeBearerAndTokenSeparatedByOneBlank) {
  std::string token = SignIn({});
  ASSERT_FALSE(token.empty());
  struct Case {
    std::string header;
    std::string error;
  };
  // The error tells how far the reading came: an empty header asks for a sign-in, wrong blanks are
  // a format error, and the right shape with nothing after the blank is a bad token.
  const Case cases[] = {
      {"", "请先登录"},
      {"Bearer " + token + " ", "authorization format error"},
      {" Bearer " + token, "authorization format error"},
      {"Bearer\t" + token, "authorization format error"},
      {"Bearer ", "token格式错误"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    http::Request request;
    request.headers.emplace("Authorization", c.header);
    http::Response response;
    http::Context ctx(request, response);
    auto key = token::GetUserTokenKey(ctx);
    ASSERT_FALSE(key.ok());
    EXPECT_EQ(key.error(), c.error);
  }
  http::Request request;
  request.headers.emplace("Authorization", "Bearer " + token);
  http::Response response;
  http::Context ctx(request, response);
  auto key = token::GetUserTokenKey(ctx);
  ASSERT_TRUE(key.ok()) << key.error();
  // The record is keyed by the uuid inside the token, not by the token text. The tests that delete
  // or age a record build their key by the same rule.
  EXPECT_EQ(*key, types::UserTokenKey() + TokenUuid(token));
}

TEST_F(Gates, GatedRouteWithoutTokenIsRefusedBySignInCheck) {
  // An answer of 601 would mean that the permission gate had run before the sign-in check.
  ApiAnswer answer = client_.Get(kGatedRoute);
  EXPECT_EQ(answer.code(), 401);
  EXPECT_EQ(client_.PostJson("/logout", nlohmann::json::object()).code(), 401);
}

TEST_F(Gates, LapsedRecordAnswers401) {
  std::string token = SignIn({});
  ASSERT_FALSE(token.empty());
  // The token keeps its valid signature; only its record is removed. A signature alone must
  // therefore not be enough to pass.
  ASSERT_TRUE(dal::RedisDb()->Del({types::UserTokenKey() + TokenUuid(token)}).ok());
  EXPECT_EQ(GetWith(kSignedInRoute, "Bearer " + token).code(), 401);
}

TEST_F(Gates, UserDisabledOrDeletedAfterSignInAnswers601) {
  for (bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "deleted" : "disabled");
    int64_t id = 0;
    std::string token = SignIn({}, &id);
    ASSERT_FALSE(token.empty());
    // Shows that the sign-in is good before the user changes. The Redis record is left alone
    // afterwards, so the refusal must come from the state of the user's row at the time of the
    // request.
    ASSERT_EQ(GetWith(kSignedInRoute, "Bearer " + token).code(), 200);
    if (deleted) {
      ASSERT_TRUE(dal::DeleteByKey<model::SysUser>(*dal::GormDb(), id).ok());
    } else {
      ASSERT_TRUE(model::UpdateColumnsWithTime<model::SysUser>(*dal::GormDb(),
                                                               {{"status", record::SqlValue("1")}},
                                                               "user_id = ?", dal::MakeArgs(id))
                      .ok());
    }
    ApiAnswer answer = GetWith(kSignedInRoute, "Bearer " + token);
    EXPECT_EQ(answer.code(), 601);
    EXPECT_EQ(answer.msg(), "用户被禁用");
  }
}

TEST_F(Gates, PermissionComesOnlyFromEnabledRolesAndMenus) {
  int64_t menu = MenuIdByPerms("system:logininfor:list");
  ASSERT_GT(menu, 0);
  int64_t enabled = CreateRole(UniqueName("on"), {menu});
  int64_t disabled = CreateRole(UniqueName("off"), {menu}, "1");
  int64_t unrelated = CreateRole(UniqueName("none"), {MenuIdByPerms("system:operlog:list")});

  struct Case {
    const char* name;
    std::vector<int64_t> roles;
    int code;
  };
  // A disabled role grants nothing, but it does not take away what an enabled role beside it
  // grants, as the last case shows.
  const Case cases[] = {
      {"no roles", {}, 601},
      {"role without the string", {unrelated}, 601},
      {"disabled role", {disabled}, 601},
      {"enabled role", {enabled}, 200},
      {"enabled and disabled role", {disabled, enabled}, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string token = SignIn(c.roles);
    ASSERT_FALSE(token.empty());
    ApiAnswer answer = GetWith(kGatedRoute, "Bearer " + token);
    EXPECT_EQ(answer.code(), c.code);
    if (c.code == 601) {
      EXPECT_EQ(answer.msg(), "权限不足");
      // A refused request must not carry any part of the list.
      EXPECT_FALSE(answer.json.contains("rows"));
    }
  }
}

TEST_F(Gates, DisabledMenuEntryGrantsNothingAndEitherOfTwoStringsPasses) {
  std::string perm = "test:gate:" + UniqueName("p");
  model::SysMenu menu;
  menu.menu_name = perm;
  menu.menu_type = "F";
  menu.perms = perm;
  ASSERT_TRUE(model::InsertWithDefaults(*dal::GormDb(), menu).ok());
  // Begins with the granted string, so a gate that compared only beginnings would wrongly let it
  // pass below.
  std::string other = perm + "x";
  model::SysMenu off;
  off.menu_name = other;
  off.menu_type = "F";
  off.perms = other;
  off.status = "1";
  ASSERT_TRUE(model::InsertWithDefaults(*dal::GormDb(), off).ok());

  // The role holds both entries, which leaves the status of the menu as the reason why the second
  // string is refused.
  std::string token = SignIn({CreateRole(UniqueName("two"), {menu.menu_id, off.menu_id})});
  ASSERT_FALSE(token.empty());
  EXPECT_TRUE(StepPasses(middleware::HasPerm({perm}), token));
  EXPECT_FALSE(StepPasses(middleware::HasPerm({other}), token));
  // The granted string is tried in both positions, since a gate that looked at only one of its
  // strings would pass just one of these lines.
  EXPECT_TRUE(StepPasses(middleware::HasPerm({"no:such:perm", perm}), token));
  EXPECT_TRUE(StepPasses(middleware::HasPerm({perm, "no:such:perm"}), token));
  EXPECT_FALSE(StepPasses(middleware::HasPerm({"no:such:perm", other}), token));
}

TEST_F(Gates, SuperUserPassesEveryGate) {
  ApiClient admin;
  std::string token = admin.LoginAsAdmin();
  ASSERT_FALSE(token.empty());
  // Starts with a string that no menu provides, to show that the super user's pass does not rest
  // on stored grants. The strings of the route table follow, so a newly added permission is tried
  // too, and the set drops repeats.
  std::set<std::string> perms = {"no:such:perm"};
  for (const auto& route : router::ListRoutes())
    for (const auto& perm : route.perms) perms.insert(perm);
  for (const auto& perm : perms) {
    SCOPED_TRACE(perm);
    EXPECT_TRUE(StepPasses(middleware::HasPerm({perm}), token));
  }
  EXPECT_EQ(admin.Get(kGatedRoute).code(), 200);
}

TEST_F(Gates, RecordsCloseToLapsingAreRenewed) {
  std::string token = SignIn({});
  ASSERT_FALSE(token.empty());
  std::string key = types::UserTokenKey() + TokenUuid(token);
  struct Case {
    int minutes_left;
    bool renewed;
  };
  // One minute to either side of the threshold. The exact edge is left to the in-process test
  // below, because the clock runs on during a real request.
  const Case cases[] = {{19, true}, {21, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minutes_left);
    auto stored = dal::RedisDb()->Get(key);
    ASSERT_TRUE(stored.ok());
    // The ordered type keeps the members in their stored order when the record is written back.
    auto record = nlohmann::ordered_json::parse(*stored);
    auto lapse = datetime::Datetime::Now().Add(std::chrono::minutes(c.minutes_left));
    record["expireTime"] = lapse.FormatDatetime();
    // The time inside the record and the lifetime of the Redis key are moved together, so the
    // record looks as if it had aged by itself. Each round sets both anew, and the renewal in the
    // first round does not reach into the second.
    ASSERT_TRUE(dal::RedisDb()->Set(key, record.dump(), std::chrono::minutes(c.minutes_left)).ok());

    ASSERT_EQ(GetWith(kSignedInRoute, "Bearer " + token).code(), 200);
    auto after = nlohmann::json::parse(*dal::RedisDb()->Get(key));
    auto ttl = dal::RedisDb()->Ttl(key);
    ASSERT_TRUE(ttl.ok());
    if (c.renewed) {
      EXPECT_NE(after["expireTime"], lapse.FormatDatetime());
      // Redis counts in seconds, so a renewed record must have more than 1740 left. The other case
      // allows at most 1260, which shows that its lifetime was not extended.
      EXPECT_GT(*ttl, 29 * 60);
    } else {
      EXPECT_EQ(after["expireTime"], lapse.FormatDatetime());
      EXPECT_LE(*ttl, 21 * 60);
    }
  }
}

TEST(GateRules, RenewalThresholdIsTwentyMinutes) {
  auto now = datetime::Datetime::FromLocal(2024, 3, 5, 10, 0, 0);
  // The present is passed in, so the edge can be tested exactly: 19 minutes left renews, while 20
  // and 21 do not. A record one minute past its time counts as due as well.
  EXPECT_TRUE(middleware::NeedsRenewal(now.Add(std::chrono::minutes(19)), now));
  EXPECT_FALSE(middleware::NeedsRenewal(now.Add(std::chrono::minutes(21)), now));
  EXPECT_FALSE(middleware::NeedsRenewal(now.Add(std::chrono::minutes(20)), now));
  EXPECT_TRUE(middleware::NeedsRenewal(now.Add(std::chrono::minutes(-1)), now));
}

}  // namespace
