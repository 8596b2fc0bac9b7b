// The route table as a whole: every family registers the rows it owns, and every permission
// string a gate names is carried by a menu entry, so that some role can be granted it.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "app/router/route_families.h"
#include "framework/dal/executor.h"
#include "framework/dal/gorm.h"
#include "support/test_env.h"

namespace {

// Compares the route families that router::RouteFamilies() returns with three outside measures: a
// hand-written table of row counts, the menu entries in sys_menu, and a fixed set of public
// routes. The count and public checks work on the registered rows alone, while the permission
// check also queries the database. Suite setup calls InitForTests once, before the first test
// runs.
class RouteTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::InitForTests(); }
};

TEST_F(RouteTable, RowsPerFamilyMatchTheFamiliesTable) {
  const std::map<std::string, size_t> expected = {
      {"auth", 5},
      {"/baseset/status", 8},
      {"/baseset/form", 8},
      {"/baseset/performance", 8},
      {"/baseset/currencytype", 8},
      {"/baseset/payment", 8},
      {"/baseset/liableDepartment", 8},
      {"/baseset/liableParty", 8},
      {"/baseset/salesperson", 8},
      {"/baseset/projectType", 8},
      {"/baseset/partnerCategory", 7},
      {"/baseset/contractCategory", 8},
      {"/baseset/customField", 4},
      {"/common", 6},
      {"/system/user", 20},
      {"/system/role", 12},
      {"/system/annountcement", 8},
      {"/system/annountcementSend", 4},
      {"/system/menu", 7},
      {"/system/logininfor", 6},
      {"/system/operlog", 5},
      {"/system/onlineuser", 3},
      {"/system/setting", 4},
      {"/files/partnerManagement", 10},
      {"/database/backup", 6},
      {"/database/restore", 1},
      {"/database/clear", 2},
      {"/files/contract", 15},
      {"/files/custom", 6},
      {"/files/paymentHistory", 8},
      {"/files/contractExecution", 6},
      {"/files/contractAmendment", 7},
      {"/files/contractBreach", 7},
      {"/files/contractClaim", 7},
      {"/chart/paymentInfo", 2},
      {"/chart/executionInfo", 2},
      {"/chart/amendmentInfo", 2},
      {"/chart/breachInfo", 2},
      {"/chart/claimInfo", 2},
      {"/chart/paymentSum", 2},
      {"/chart/partnerSum", 2},
      {"/chart/salespersonSum", 2},
      {"/chart/contractRemind", 2},
  };
  std::map<std::string, size_t> registered;
  size_t total = 0;
  for (const auto& family : router::RouteFamilies()) {
    size_t rows = family.rows().size();
    // Adding instead of assigning lets families share a name: two of 2 and 3 rows under one name
    // compare as 5.
    registered[family.name] += rows;
    total += rows;
  }
  size_t expected_total = 0;
  for (const auto& [family, rows] : expected) {
    SCOPED_TRACE(family);
    // Indexing with a name that no family registered inserts 0, so an absent family fails here as
    // 0 against its expected rows.
    EXPECT_EQ(registered[family], rows);
    expected_total += rows;
  }
  // The loop above looks up expected names and so passes over a family registered under some other
  // name. The totals expose it: 3 extra rows would give 267 against 264.
  EXPECT_EQ(total, expected_total) << "a registered family is missing from the table";
  // The fixed figure also catches a route and its table entry being changed together, which the
  // comparisons above would accept.
  EXPECT_EQ(total, 264u) << "the whole API: 80 administration rows, 91 base settings, 66 contract "
                            "records, 18 reports, 9 database maintenance";
}

TEST_F(RouteTable, EveryGatePermissionIsAMenuEntry) {
  // A set, so a permission named by many gates is queried once.
  std::set<std::string> perms;
  for (const auto& family : router::RouteFamilies())
    for (const auto& row : family.rows())
      for (const auto& gate : row.gates) perms.insert(gate.perms.begin(), gate.perms.end());
  // With no permissions collected, the loop below would pass without checking anything.
  ASSERT_FALSE(perms.empty());
  for (const std::string& perm : perms) {
    SCOPED_TRACE(perm);
    auto count = dal::SelectInt(*dal::GormDb(), "SELECT COUNT(*) FROM sys_menu WHERE perms = ?",
                                dal::MakeArgs(perm));
    ASSERT_TRUE(count.ok()) << count.error();
    // Several menu entries may carry the same permission, so one is the minimum and not an exact
    // count.
    EXPECT_GE(*count, 1);
  }
}

TEST_F(RouteTable, OnlyCaptchaAndLoginArePublic) {
  std::set<std::string> public_rows;
  for (const auto& family : router::RouteFamilies())
    if (family.is_public)
      for (const auto& row : family.rows()) public_rows.insert(row.method + " " + row.path);
  // Comparing whole sets fails both when another route becomes public and when one of these two
  // stops being so.
  EXPECT_EQ(public_rows, (std::set<std::string>{"GET /captchaImage", "POST /login"}));
}

}  // namespace
