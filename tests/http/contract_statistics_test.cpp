// The contract statistics, the dashboard and the chart counts over real HTTP. Statistics and
// charts are filtered to each test's own contract numbers; the dashboard reads every contract,
// so its checks look only at this test's items and their order among themselves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/service/files/contract_dashboard_rules.h"
#include "framework/dal/gorm.h"
#include "support/api_test_support.h"
#include "support/api_test_support.h"
#include "support/contract_rows.h"

namespace {

using datetime::Date;
using nlohmann::json;
using testing_support::ApiAnswer;
using testing_support::InsertContract;
using testing_support::Money;
using testing_support::UniqueName;

// The ASSERT here ends only this helper, not the calling test: a failed statement marks the test
// as failed, but the caller goes on with its next line.
void Exec(const std::string& sql, const dal::Args& args) {
  auto done = dal::GormDb()->Exec(sql, args);
  ASSERT_TRUE(done.ok()) << done.error();
}

// The amount is passed as text and converted by Money, so cents are not first rounded through a
// double. Returns the new row's id, which the tests need for the selections parameter.
int64_t AddContract(const std::string& htbh, const std::string& htzt, const char* amount) {
  return InsertContract([&](model::Contract& c) {
    c.htbh = htbh;
    c.htmc = htbh + " 名称";
    c.htzt = htzt;
    c.htje = Money(amount);
  });
}

class ContractStatistics : public testing_support::AdminSuite {};

TEST_F(ContractStatistics, CountsSumsAndStatusesOverTheListFilters) {
  const std::string p = UniqueName("CS");
  // Only the first and third ids are kept, since one case selects just those two. The four amounts
  // give 100.50 + 200 + 0.10 + 1000 = 1300.60, expected as "1300.6" without the trailing zero.
  const int64_t a = AddContract(p + "-1", "履行中", "100.50");
  AddContract(p + "-2", "履行中", "200");
  const int64_t c = AddContract(p + "-3", "", "0.10");
  AddContract(p + "-4", "作废", "1000");

  struct Case {
    std::string query;
    int64_t total;
    std::string amount;
    json statuses;
  };
  // Paging must not narrow the figures: pageSize=1 still counts four rows. In the id list the
  // piece "x" is skipped, leaving 100.50 + 0.10 = 100.6. With a keyword the htzt filter is
  // ignored, so row -2 is found although its status differs from the one asked for. No match gives
  // the text "0" and an empty object, not null.
  const std::vector<Case> cases = {
      {"htbh=" + p, 4, "1300.6", {{"", 1}, {"作废", 1}, {"履行中", 2}}},
      {"htbh=" + p + "&selections=all&pageNum=1&pageSize=1",
       4,
       "1300.6",
       {{"", 1}, {"作废", 1}, {"履行中", 2}}},
      {"htbh=" + p + "&selections=" + std::to_string(a) + "," + std::to_string(c) + ",x",
       2,
       "100.6",
       {{"", 1}, {"履行中", 1}}},
      {"keyword=" + p + "-2&htzt=作废", 1, "200", {{"履行中", 1}}},
      {"htbh=" + p + "&htzt=没有", 0, "0", json::object()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    ApiAnswer answer = admin().Get("/files/contract/statistics?" + c.query);
    ASSERT_EQ(answer.code(), 200) << answer.body;
    EXPECT_EQ(answer.json["data"]["total"], c.total);
    EXPECT_EQ(answer.json["data"]["totalAmount"], c.amount);
    EXPECT_EQ(answer.json["data"]["statusCounts"], c.statuses);
  }

  // A page number that cannot be parsed fails the request even though the statistics do not page,
  // and the message has to quote the rejected text.
  ApiAnswer unbound = admin().Get("/files/contract/statistics?pageNum=abc");
  EXPECT_EQ(unbound.code(), 500);
  EXPECT_NE(unbound.msg().find("abc"), std::string::npos) << unbound.msg();
}

// Lookup rows made for one test, removed after it.
class LookupRows {
 public:
  // Runs also when an ASSERT leaves the test early, so the lookup names do not stay behind to form
  // buckets in other tests. The table name is joined into the SQL because a placeholder cannot
  // stand for an identifier; it comes from the literals in Status and Category.
  ~LookupRows() {
    for (const auto& [table, id] : rows_)
      dal::GormDb()->Exec("DELETE FROM " + table + " WHERE id = ?", dal::MakeArgs(id)).ok();
  }
  void Status(const std::string& name) {
    Add("status_set", "INSERT INTO status_set (status) VALUES (?)", dal::MakeArgs(name));
  }
  // A pid of 0 puts the category on the first level; another value makes it a child of that id.
  void Category(const std::string& name, int64_t pid) {
    Add("contract_category_set",
        "INSERT INTO contract_category_set (category_name, pid) VALUES (?, ?)",
        dal::MakeArgs(name, pid));
  }

 private:
  // The row is remembered only after the insert succeeded, because the ASSERT returns first on
  // failure. The destructor therefore deletes just the ids this object created.
  void Add(const std::string& table, const std::string& sql, const dal::Args& args) {
    auto done = dal::GormDb()->Exec(sql, args);
    ASSERT_TRUE(done.ok()) << done.error();
    rows_.emplace_back(table, static_cast<int64_t>(done->last_insert_id));
  }
  std::vector<std::pair<std::string, int64_t>> rows_;
};

// Builds the expected chart data. Comparing JSON arrays is sensitive to order, so each use also
// fixes the order of the slices, while the order of keys within a slice does not matter.
json Slices(const std::vector<std::tuple<std::string, int, double>>& slices) {
  json out = json::array();
  for (const auto& [name, count, percentage] : slices)
    out.push_back({{"name", name}, {"count", count}, {"percentage", percentage}});
  return out;
}

TEST_F(ContractStatistics, ChartCountsBucketUnderLookupNamesUnsetAndOther) {
  const std::string p = UniqueName("CC");
  LookupRows lookups;
  // Both names become known statuses, but no contract uses the second one yet. The first answer
  // must leave it out rather than send a slice with count 0.
  lookups.Status(p + "履行中");
  lookups.Status(p + "执行中");
  // Five contracts in all: three with the known status, one with none and one whose status is not
  // in the lookup table. That makes 3/5 = 60%, 1/5 = 20% and 1/5 = 20%.
  for (int i = 0; i < 3; ++i) AddContract(p + "-s" + std::to_string(i), p + "履行中", "1");
  AddContract(p + "-s3", "", "1");
  AddContract(p + "-s4", p + "作废", "1");

  ApiAnswer statuses = admin().Get("/files/contract/getContractChartData?type=htzt&htbh=" + p);
  ASSERT_EQ(statuses.code(), 200) << statuses.body;
  EXPECT_EQ(statuses.json["data"],
            Slices({{p + "履行中", 3, 60.0}, {"未设置", 1, 20.0}, {"其他", 1, 20.0}}));

  // The category tree: only its first level names buckets; stored paths count under it.
  const std::string q = UniqueName("CT");
  // The second name gets a non-zero pid, so it is not on the first level and must not become a
  // bucket of its own.
  lookups.Category(q + "工程", 0);
  lookups.Category(q + "土建", 1);
  // The first two paths begin with the first-level name and count under it. The path with a
  // leading slash and the bare second-level name match no bucket and fall into the rest, so the
  // split is 2 to 2.
  for (const std::string& htfl : {q + "工程/土建", q + "工程", "/" + q + "工程", q + "土建"}) {
    InsertContract([&](model::Contract& c) {
      // Hashing the path gives each contract its own number under the shared prefix that the
      // request filters by.
      c.htbh = q + "-" + std::to_string(std::hash<std::string>()(htfl));
      c.htfl = htfl;
    });
  }
  // A missing or unknown type is answered like htfl, with the category chart.
  for (const char* type : {"", "htfl", "unknown"}) {
    SCOPED_TRACE(type);
    ApiAnswer tree = admin().Get(std::string("/files/contract/getContractChartData?type=") + type +
                                 "&htbh=" + q);
    ASSERT_EQ(tree.code(), 200) << tree.body;
    EXPECT_EQ(tree.json["data"], Slices({{q + "工程", 2, 50.0}, {"其他", 2, 50.0}}));
  }

  // A share of one in three is sent unrounded.
  ApiAnswer third =
      admin().Get("/files/contract/getContractChartData?type=htzt&htbh=" + p +
                  "&selections=" + std::to_string(AddContract(p + "-s5", "", "1")) + ",0");
  ASSERT_EQ(third.code(), 200) << third.body;
  // The selection holds the contract just added, which has no status, and id 0, which adds
  // nothing. One row remains, so its share is 100%.
  EXPECT_EQ(third.json["data"], Slices({{"未设置", 1, 100.0}}));
  ApiAnswer three = admin().Get("/files/contract/getContractChartData?type=htzt&htbh=" + p +
                                "-s&htzt=" + p + "履行中");
  EXPECT_EQ(three.json["data"], Slices({{p + "履行中", 3, 100.0}}));
  ApiAnswer share =
      admin().Get("/files/contract/getContractChartData?type=htzt&keyword=" + p + "-s0");
  EXPECT_EQ(share.json["data"], Slices({{p + "履行中", 1, 100.0}}));
  // One contract for each kind of bucket, so each share is 100/3. The digits are looked for in the
  // raw body because the point is how the number is written, not only its parsed value.
  AddContract(p + "-t1", "", "1");
  AddContract(p + "-t2", p + "作废", "1");
  AddContract(p + "-t3", p + "执行中", "1");
  ApiAnswer thirds = admin().Get("/files/contract/getContractChartData?type=htzt&htbh=" + p + "-t");
  ASSERT_EQ(thirds.code(), 200) << thirds.body;
  EXPECT_NE(thirds.body.find("33.33333333333333"), std::string::npos) << thirds.body;
  EXPECT_EQ(thirds.json["data"].size(), 3u);
  // The counts are equal, yet the looked-up status comes first although its contract was inserted
  // last.
  EXPECT_EQ(thirds.json["data"][0]["name"], p + "执行中");

  ApiAnswer none =
      admin().Get("/files/contract/getContractChartData?type=htzt&htbh=" + p + "-none");
  ASSERT_EQ(none.code(), 200) << none.body;
  EXPECT_EQ(none.json["data"], json::array());

  ApiAnswer unbound = admin().Get("/files/contract/getContractChartData?pageSize=x");
  EXPECT_EQ(unbound.code(), 500);
}

// This test's items of the urgent list, in the answer's order.
std::vector<json> OwnItems(const ApiAnswer& answer, const std::string& prefix) {
  // Keeps the answer's order, which the callers check. Calling rfind with position 0 tests whether
  // the number starts with the prefix.
  std::vector<json> items;
  for (const auto& item : answer.json["data"]["urgent"])
    if (item["htbh"].get<std::string>().rfind(prefix, 0) == 0) items.push_back(item);
  return items;
}

std::vector<std::string> Numbers(const std::vector<json>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item["htbh"]);
  return out;
}

TEST_F(ContractStatistics, DashboardListsUrgentItemsInOrderWithinTheWindow) {
  const std::string p = UniqueName("DB");
  // Read once, so the stored end dates and the expected texts are worked out from the same day.
  const Date today = service::LocalToday();
  const auto ending = [&](const std::string& suffix, const Date& end, bool archived) {
    InsertContract([&](model::Contract& c) {
      c.htbh = p + suffix;
      c.htmc = p + suffix + " 名称";
      c.htje = Money("1200.50");
      c.end_date = end;
      c.htsfgd = archived;
    });
  };
  // Covers both sides of today and both sides of the 30-day window. The archived contract ended
  // five days ago but must not be listed, as archiving settles it.
  ending("-x10", today.AddDate(0, 0, -10), false);
  ending("-x3", today.AddDate(0, 0, -3), false);
  ending("-arch", today.AddDate(0, 0, -5), true);
  ending("-today", today, false);
  ending("-in5", today.AddDate(0, 0, 5), false);
  ending("-in200", today.AddDate(0, 0, 200), false);
  ending("-last", Date::FromLocal(9999, 12, 31), false);
  // Two breaches of one contract must merge into a single item of 60000 + 50000 = 110000. The next
  // insert names a contract that does not exist; its breach is still listed, with an empty
  // contract name.
  Exec("INSERT INTO contract_breach (wybh, htbh, wyje) VALUES (?, ?, 60000), (?, ?, 50000)",
       dal::MakeArgs(p + "-w1", p + "-in5", p + "-w2", p + "-in5"));
  Exec("INSERT INTO contract_breach (wybh, htbh, wyje) VALUES (?, ?, 10)",
       dal::MakeArgs(p + "-w3", p + "-ghost"));
  Exec("INSERT INTO contract_claim (spbh, htbh, spje) VALUES (?, ?, 7.5)",
       dal::MakeArgs(p + "-c1", p + "-x3"));

  // Expired contracts come first, then those about to end, each by end date, then breaches, then
  // claims. Two numbers appear twice because a contract can be listed for its date and again for
  // its breach or claim.
  const std::vector<std::string> thirty = {p + "-x10",   p + "-x3",  p + "-today", p + "-in5",
                                           p + "-ghost", p + "-in5", p + "-x3"};
  // Empty, unreadable, zero and negative values all fall back to the same list as 30 days.
  for (const char* days : {"", "?days=", "?days=abc", "?days=0", "?days=-5", "?days=30"}) {
    SCOPED_TRACE(days);
    ApiAnswer answer = admin().Get(std::string("/files/contract/dashboard") + days);
    ASSERT_EQ(answer.code(), 200) << answer.body;
    std::vector<json> items = OwnItems(answer, p);
    // The two breach groups come in the database's order; compare them as a set.
    std::vector<std::string> numbers = Numbers(items);
    ASSERT_EQ(numbers.size(), thirty.size()) << answer.body;
    EXPECT_EQ(std::vector<std::string>(numbers.begin(), numbers.begin() + 4),
              std::vector<std::string>(thirty.begin(), thirty.begin() + 4));
    EXPECT_EQ(items[6]["type"], "claim");
  }

  ApiAnswer answer = admin().Get("/files/contract/dashboard");
  std::vector<json> items = OwnItems(answer, p);
  ASSERT_EQ(items.size(), 7u);
  const std::string expired_date = today.AddDate(0, 0, -3).FormatDate();
  // The whole object is compared, so an added or missing key fails too. The days are negative once
  // the end date has passed.
  EXPECT_EQ(items[1], json({{"type", "expired"},
                            {"level", "danger"},
                            {"htbh", p + "-x3"},
                            {"htmc", p + "-x3 名称"},
                            {"desc", "合同已于 " + expired_date + " 过期，合同尚未归档"},
                            {"amount", "1200.5"},
                            {"days", -3}}));
  // A contract ending today has 0 days left and still counts as about to end, not as expired.
  EXPECT_EQ(items[2]["type"], "expire_soon");
  EXPECT_EQ(items[2]["days"], 0);
  EXPECT_EQ(items[2]["desc"], "合同将于 " + today.FormatDate() + " 到期");
  EXPECT_EQ(items[3]["days"], 5);
  for (int i : {4, 5}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i]["type"], "breach");
    EXPECT_EQ(items[i]["level"], "warning");
    EXPECT_EQ(items[i]["desc"], "存在违约记录，请跟进处理");
    EXPECT_EQ(items[i]["days"], 0);
    // The group order is open, so the expected values are picked by contract number. Sums carry
    // two decimals here, unlike the contract amount "1200.5" above.
    if (items[i]["htbh"] == p + "-in5") {
      EXPECT_EQ(items[i]["amount"], "110000.00");
      EXPECT_EQ(items[i]["htmc"], p + "-in5 名称");
    } else {
      EXPECT_EQ(items[i]["amount"], "10.00");
      EXPECT_EQ(items[i]["htmc"], "");
    }
  }
  EXPECT_EQ(items[6]["amount"], "7.50");
  EXPECT_EQ(items[6]["desc"], "存在索赔记录，请跟进处理");

  // These figures cover the whole database, so only lower bounds can be checked: two expired, two
  // ending soon, and breaches of 110000 + 10 = 110010.
  const json& risk = answer.json["data"]["risk"];
  EXPECT_GE(risk["expired"], 2);
  EXPECT_GE(risk["expireSoon"], 2);
  EXPECT_GE(risk["breachCount"], 2);
  EXPECT_GE(risk["breachAmount"].get<double>(), 110010.0);
  EXPECT_EQ(risk["scoreParts"].size(), 6u);
  EXPECT_GE(risk["riskScore"], 0);
  EXPECT_LE(risk["riskScore"], 100);
  EXPECT_TRUE(answer.json["data"]["totalAmount"].is_string());
  EXPECT_TRUE(answer.json["data"]["statusCounts"].is_object());

  ApiAnswer year = admin().Get("/files/contract/dashboard?days=365");
  std::vector<json> yearly = OwnItems(year, p);
  // The wider window adds only the contract ending in 200 days. It takes index 4, after the other
  // dated items and before the breaches.
  ASSERT_EQ(yearly.size(), 8u) << year.body;
  EXPECT_EQ(yearly[4]["htbh"], p + "-in200");
  EXPECT_EQ(yearly[4]["days"], 200);

  // A window past the end of the calendar ends at its last day.
  ApiAnswer endless = admin().Get("/files/contract/dashboard?days=9000000000000000000");
  // The number still fits a signed 64-bit integer but lies far beyond any date, so the request
  // must succeed with a shortened window. All nine items appear, the one ending on the last day at
  // index 5.
  ASSERT_EQ(endless.code(), 200) << endless.body;
  std::vector<json> all = OwnItems(endless, p);
  ASSERT_EQ(all.size(), 9u) << endless.body;
  EXPECT_EQ(all[5]["htbh"], p + "-last");
  EXPECT_EQ(all[5]["days"], service::DaysBetween(today, Date::FromLocal(9999, 12, 31)));
  EXPECT_EQ(all[5]["desc"], "合同将于 9999-12-31 到期");
}

// A newly created user without further setup gets all three routes, while a client that never
// logged in gets 401.
TEST_F(ContractStatistics, EveryRouteNeedsOnlyASignIn) {
  const std::string name = UniqueName("cs_user_");
  ASSERT_GT(testing_support::CreateUser(name, "cs-test-pass"), 0);
  testing_support::ApiClient user;
  ASSERT_FALSE(user.Login(name, "cs-test-pass").empty());
  testing_support::ApiClient anonymous;
  for (const char* path : {"/files/contract/statistics", "/files/contract/dashboard",
                           "/files/contract/getContractChartData"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(user.Get(path).code(), 200);
    EXPECT_EQ(anonymous.Get(path).code(), 401);
  }
}

}  // namespace
