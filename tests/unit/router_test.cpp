// The router's matching rules and the route table's shape.

#include "framework/http/router.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "app/router/admin_router.h"
#include "app/router/router.h"
#include "framework/http/engine.h"

namespace {

// Each route's handler answers with the route's own "METHOD pattern".
class Table {
 public:
  Table(std::initializer_list<std::pair<const char*, const char*>> routes) {
    for (const auto& [method, pattern] : routes) {
      std::string label = std::string(method) + " " + pattern;
      http::Handler handler = [label](http::Context& ctx) { ctx.Data(200, "text/plain", label); };
      auto added = router_.Add(method, pattern, {handler});
      EXPECT_TRUE(added.ok()) << label << ": " << added.error();
    }
  }

  // The label of the route reached, or "" when none.
  std::string Reach(const char* method, const char* path,
                    std::vector<std::pair<std::string, std::string>>* params = nullptr) const {
    auto match = router_.Find(method, path);
    if (!match) return "";
    if (params) *params = match->params;
    http::Request request;
    http::Response response;
    http::Context ctx(request, response);
    ctx.SetChain(match->chain);
    ctx.Next();
    return response.body;
  }

 private:
  http::Router router_;
};

TEST(Router, MatchesByMethodAndExactPath) {
  Table table({{"GET", "/files/contract/:id"},
               {"GET", "/files/contract/statistics"},
               {"DELETE", "/files/contract/:ids"},
               {"DELETE", "/baseset/liableDepartment/:liableDepartmentIds"},
               {"DELETE", "/baseset/liableDepartment/clearAll/all"},
               {"DELETE", "/system/onlineuser/:tokenId"},
               {"DELETE", "/system/onlineuser/batch"},
               {"GET", "/system/user/"},
               {"GET", "/system/user/:userId"},
               {"GET", "/system/user/authRole/:userId"},
               {"GET", "/files/contract/attachments/:contractId"},
               {"DELETE", "/files/contract/attachments/:id"},
               {"GET", "/captchaImage"},
               {"GET", "/upFiles/*filepath"}});
  struct Case {
    const char* method;
    const char* path;
    const char* reached;  // "" for none
  };
  const Case cases[] = {
      // A fixed segment wins over a parameter at the same place.
      {"GET", "/files/contract/statistics", "GET /files/contract/statistics"},
      {"GET", "/files/contract/12", "GET /files/contract/:id"},
      {"DELETE", "/system/onlineuser/batch", "DELETE /system/onlineuser/batch"},
      {"DELETE", "/system/onlineuser/abc", "DELETE /system/onlineuser/:tokenId"},
      // A dead end below a fixed segment falls back to the parameter.
      {"DELETE", "/baseset/liableDepartment/clearAll",
       "DELETE /baseset/liableDepartment/:liableDepartmentIds"},
      {"DELETE", "/baseset/liableDepartment/clearAll/all",
       "DELETE /baseset/liableDepartment/clearAll/all"},
      {"DELETE", "/baseset/liableDepartment/clearAll/none", ""},
      {"GET", "/files/contract/attachments/5", "GET /files/contract/attachments/:contractId"},
      {"GET", "/files/contract/attachments", "GET /files/contract/:id"},
      // A parameter matches one non-empty segment only.
      {"GET", "/files/contract/1/2", ""},
      {"GET", "/files/contract/", ""},
      // A closing "/" is part of the path.
      {"GET", "/system/user/", "GET /system/user/"},
      {"GET", "/system/user", ""},
      {"GET", "/system/user/7", "GET /system/user/:userId"},
      {"GET", "/system/user/authRole/7", "GET /system/user/authRole/:userId"},
      {"GET", "/captchaImage/", ""},
      // Letter case counts; no cleaning of the path.
      {"GET", "/CaptchaImage", ""},
      {"GET", "//captchaImage", ""},
      {"GET", "/files/./contract/1", ""},
      // Other methods find nothing, whatever the path.
      {"POST", "/captchaImage", ""},
      {"HEAD", "/captchaImage", ""},
      {"PUT", "/files/contract/12", ""},
      // A rest segment takes one segment or more.
      {"GET", "/upFiles/a/b.png", "GET /upFiles/*filepath"},
      {"GET", "/upFiles/", "GET /upFiles/*filepath"},
      {"GET", "/upFiles", ""},
      {"GET", "", ""},
      {"GET", "captchaImage", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    EXPECT_EQ(table.Reach(c.method, c.path), c.reached);
  }
}

TEST(Router, HandsOverParametersByName) {
  Table table({{"GET", "/a/:first/b/:second"}, {"GET", "/files/*filepath"}});
  std::vector<std::pair<std::string, std::string>> params;
  ASSERT_NE(table.Reach("GET", "/a/1/b/二", &params), "");
  EXPECT_EQ(params,
            (std::vector<std::pair<std::string, std::string>>{{"first", "1"}, {"second", "二"}}));
  ASSERT_NE(table.Reach("GET", "/files/x/y.txt", &params), "");
  EXPECT_EQ(params, (std::vector<std::pair<std::string, std::string>>{{"filepath", "/x/y.txt"}}));
}

TEST(Router, FallBackForgetsTheParametersOfTheDeadEnd) {
  Table table({{"GET", "/x/y/:a/deep"}, {"GET", "/x/:id/z/end"}});
  std::vector<std::pair<std::string, std::string>> params;
  // "y" then ":a" = "z" finds no "deep"; the way through ":id" must not carry ":a" along.
  ASSERT_EQ(table.Reach("GET", "/x/y/z/end", &params), "GET /x/:id/z/end");
  EXPECT_EQ(params, (std::vector<std::pair<std::string, std::string>>{{"id", "y"}}));
}

TEST(Router, RefusesDuplicatesConflictsAndMalformedPatterns) {
  struct Case {
    const char* first;
    const char* second;
    bool ok;
  };
  const Case cases[] = {
      {"/a/:id", "/a/:id", false}, {"/a/:id", "/a/:ids", false},  // two names for one place
      {"/a/b", "/a/b", false},     {"/a/*rest", "/a/*rest", false}, {"/a/b", "/a/b/", true},
      {"/a/:id", "/a/b", true},    {"/a/:id", "/b/:ids", true},     {"/a/:id", "/a/:id/x", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    http::Router router;
    ASSERT_TRUE(router.Add("GET", c.first, {}).ok());
    EXPECT_EQ(router.Add("GET", c.second, {}).ok(), c.ok);
    // The same pattern under another method is another route.
    EXPECT_TRUE(router.Add("POST", c.second, {}).ok());
  }
  for (const char* bad : {"", "a/b", "/a/:", "/a/*", "/a/*rest/more"}) {
    SCOPED_TRACE(bad);
    http::Router router;
    EXPECT_FALSE(router.Add("GET", bad, {}).ok());
  }
}

TEST(RouteTable, GroupGetsCorsThenTheSignInCheck) {
  http::Engine engine(http::EngineOptions{.worker_threads = 1});
  engine.Use([](http::Context&) {});
  http::RouteGroup api = engine.Group("/api");
  ASSERT_TRUE(router::RegisterAdminGroupApi(api).ok());
  // The engine's step, then CORS and the sign-in check of the group's own.
  EXPECT_EQ(api.steps().size(), 3u);
}

TEST(RouteTable, RowsAreUniqueWellFormedAndBehindTheSignInCheck) {
  std::set<std::pair<std::string, std::string>> seen;
  size_t public_rows = 0;
  for (const auto& row : router::ListRoutes()) {
    SCOPED_TRACE(row.method + " " + row.path);
    EXPECT_TRUE(row.method == "GET" || row.method == "POST" || row.method == "PUT" ||
                row.method == "DELETE");
    EXPECT_EQ(row.path.rfind('/', 0), 0u);
    EXPECT_TRUE(seen.emplace(row.method, row.path).second);
    // The contract routes name up to three alternatives; every other gate one or two.
    EXPECT_LE(row.perms.size(), row.path.starts_with("/files/contract/") ? 3u : 2u);
    for (const auto& perm : row.perms) EXPECT_EQ(std::count(perm.begin(), perm.end(), ':'), 2);
    if (!row.needs_sign_in) ++public_rows;
  }
  // Only GET /captchaImage and POST /login are public, once the sign-in rows are listed.
  EXPECT_TRUE(public_rows == 0 || public_rows == 2);
  http::Engine engine(http::EngineOptions{.worker_threads = 1});
  EXPECT_TRUE(router::Register(engine).ok());
  EXPECT_EQ(engine.router().routes().size(), seen.size());
}

}  // namespace
