// Data clearing over real HTTP on a database of this binary's own (it empties whole tables):
// which rows and files go, which stay, the date ranges and the all-or-nothing transaction.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "config/config.h"
#include "framework/dal/executor.h"
#include "framework/dal/gorm.h"
#include "support/api_test_support.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::ApiAnswer;
using testing_support::ApiClient;

constexpr const char* kPassword = "clear-test-pass";

// ASSERT leaves this helper only, not the test that called it; the test is marked failed but keeps
// running.
void Exec(const std::string& sql, const dal::Args& args = {}) {
  auto done = dal::GormDb()->Exec(sql, args);
  ASSERT_TRUE(done.ok()) << sql << ": " << done.error();
}

// Gives the new auto-increment id, which callers use as the key in dependent rows, or 0 after a
// recorded failure.
int64_t Insert(const std::string& sql, const dal::Args& args = {}) {
  auto done = dal::GormDb()->Exec(sql, args);
  EXPECT_TRUE(done.ok()) << sql << ": " << done.error();
  return done.ok() ? static_cast<int64_t>(done->last_insert_id) : 0;
}

// A failed query gives -1, which no expected count equals, so it cannot pass for an emptied table.
int64_t Count(const std::string& sql, const dal::Args& args = {}) {
  auto count = dal::SelectInt(*dal::GormDb(), sql, args);
  EXPECT_TRUE(count.ok()) << sql << ": " << count.error();
  return count.ok() ? *count : -1;
}

void WriteFile(const fs::path& path) {
  // A bare name such as "outside.txt" has no parent folder to create. Relative paths land in the
  // working directory that the suite sets at its start.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream(path) << "content";
}

// A full clear leaves no rows in these. FillEverything inserts into them without naming a column,
// so a table added here needs defaults for all its columns.
const std::vector<std::string> kFlatTables = {
    "status_set",       "form_set",         "performance_set", "payment_set",
    "currencytype_set", "liable_party_set", "salesperson_set", "partner_management"};
// These keep a fixed root row with id 0 through a clear, so the expected count is 1 and not 0, and
// the root's haschild flag has to return to 0.
const std::vector<std::string> kTrees = {"liable_department_set", "project_type_set",
                                         "contract_category_set", "partner_category_set"};
// The five linked-record tables with their date and (unique) number columns.
struct LinkedTable {
  // Table and column names are joined into the SQL text, because placeholders can stand for values
  // only.
  const char* table;
  const char* date;
  const char* number;  // empty: none
};
// The order matters: payment_history must stay first, since one test uses index 0 for it and loops
// over the others from index 1.
const std::vector<LinkedTable> kLinked = {{"payment_history", "sfrq", "sfbh"},
                                          {"contract_execution", "zxrq", ""},
                                          {"contract_amendment", "bgrq", "bgbh"},
                                          {"contract_breach", "wyksrq", "wybh"},
                                          {"contract_claim", "sprq", "spbh"}};

// Columns, values and arguments grow together, so the placeholders stay in step with the
// arguments. For contract_execution with a day the result is (htbh, zxrq) VALUES ('HT-X', ?); for
// payment_history without one it is (htbh, sfbh) VALUES ('HT-X', ?).
void InsertLinked(const LinkedTable& linked, const std::string& day = "") {
  std::string columns = "htbh";
  std::string values = "'HT-X'";
  dal::Args args;
  // The first character of an empty C string is the terminator, so this is false for a table
  // without a number column.
  if (*linked.number) {
    columns += std::string(", ") + linked.number;
    values += ", ?";
    // The number columns are unique and tests add several rows to one table, so a fixed value
    // would fail on the second insert.
    dal::Args number = dal::MakeArgs(testing_support::UniqueName("N-"));
    args.insert(args.end(), number.begin(), number.end());
  }
  // Without a day the date column is not named at all and takes its default.
  if (!day.empty()) {
    columns += std::string(", ") + linked.date;
    values += ", ?";
    dal::Args date = dal::MakeArgs(day);
    args.insert(args.end(), date.begin(), date.end());
  }
  Insert(std::string("INSERT INTO ") + linked.table + " (" + columns + ") VALUES (" + values + ")",
         args);
}

int64_t CountRows(const LinkedTable& linked) {
  return Count(std::string("SELECT COUNT(*) FROM ") + linked.table);
}

// The tests share one database, one folder and one admin client, all set up once. Rows left by one
// test are visible to the next, so a test either empties its tables first, looks up its own ids or
// accepts a minimum count.
class DataClear : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the name keeps two runs at the same time from emptying each other's
    // tables. It comes first so that the login below already uses this database.
    testing_support::UsePrivateDatabase("zdht_clear_" + std::to_string(::getpid()));
    // From here on relative names such as "upFiles/Contract" resolve inside the temporary folder,
    // for the helpers as well as for the checks.
    fs::current_path(testing_support::TestEnv::Get().temp_dir());
    config::Config settings = config::Data();
    // A relative upload folder that matches the paths the tests write to, so the files the routes
    // remove are the ones the tests look for.
    settings.zdsoft.up_files_path = "upFiles/";
    config::SetData(settings);
    admin_ = new ApiClient();
    // The login gives an empty result on failure, and without a session the requests in the tests
    // would mean nothing.
    ASSERT_FALSE(admin_->LoginAsAdmin().empty());
  }
  static void TearDownTestSuite() {
    // The client is a raw pointer owned by the suite. It lives from the set-up to this point, so
    // tests must not delete it.
    delete admin_;
    admin_ = nullptr;
  }

  static ApiAnswer Clear(const json& body) {
    return admin_->PostJson("/database/clear/clearData", body);
  }
  static ApiAnswer ClearByDate(const json& body) {
    return admin_->PostJson("/database/clear/clearDataByDate", body);
  }

  // A contract with one attachment whose file exists; gives the contract id.
  static int64_t ContractWithFile(const std::string& number, const std::string& signed_on,
                                  const std::string& file) {
    int64_t id = Insert("INSERT INTO contract (htbh, htqdrq) VALUES (?, ?)",
                        dal::MakeArgs(number, signed_on));
    // The database holds the path with a leading slash, "/upFiles/Contract/all.pdf", while the
    // file is written to "upFiles/Contract/all.pdf" under the working directory.
    Insert("INSERT INTO contract_attachments (contract_id, file_path) VALUES (?, ?)",
           dal::MakeArgs(id, "/upFiles/Contract/" + file));
    WriteFile(fs::path("upFiles/Contract") / file);
    return id;
  }

  // One row in every table a whole clear touches, with their files.
  static void FillEverything() {
    // In MySQL an empty column list with empty values inserts a row made of defaults.
    for (const auto& table : kFlatTables) Insert("INSERT INTO " + table + " () VALUES ()");
    for (const auto& table : kTrees) {
      // Hangs a child under the root and sets the root's flag by hand, so the clear has both a row
      // to remove and a flag to reset.
      Insert("INSERT INTO " + table + " (pid) VALUES (0)");
      Exec("UPDATE " + table + " SET haschild = 1 WHERE id = 0");
    }
    ContractWithFile(testing_support::UniqueName("HT-ALL-"), "2024-02-02", "all.pdf");
    for (const auto& linked : kLinked) InsertLinked(linked);
    // A second user, so that clearing users has something to remove besides user 1, who must
    // remain.
    int64_t user =
        testing_support::CreateUser(testing_support::UniqueName("clear_u_"), kPassword, {1});
    Exec("UPDATE sys_user SET avatar = '/upFiles/avatar/u_a.png' WHERE user_id = ?",
         dal::MakeArgs(user));
    WriteFile("upFiles/avatar/u_a.png");
    int64_t role = testing_support::CreateRole(testing_support::UniqueName("clear_r_"), {1});
    // Gives user 1 a role that will be cleared, next to role 1, which has to survive.
    Insert("INSERT INTO sys_user_role (user_id, role_id) VALUES (1, ?)", dal::MakeArgs(role));
    int64_t annt = Insert("INSERT INTO sys_annountcement (title, send_time) VALUES ('t', NOW())");
    Insert("INSERT INTO sys_annountcement_send (annt_id, user_id) VALUES (?, 1)",
           dal::MakeArgs(annt));
    Insert("INSERT INTO sys_oper_log (title) VALUES ('x')");
    Insert("INSERT INTO sys_logininfor (user_name) VALUES ('x')");
  }

  static ApiClient* admin_;
};

ApiClient* DataClear::admin_ = nullptr;

json AllSwitches() {
  // Holds every switch used for a whole clear. Keys that a body leaves out count as off, which the
  // tests sending one switch rely on.
  json body = json::object();
  for (const char* key : {"isStatus",        "isForm",         "isPerformance",
                          "isPayment",       "isCurrencytype", "isLiableDepartment",
                          "isLiableParty",   "isSalesperson",  "isProjectType",
                          "isCategory",      "isPartner",      "isPartnerManagement",
                          "isContract",      "isPaymentInfo",  "isExecutionInfo",
                          "isAmendmentInfo", "isBreachInfo",   "isClaimInfo",
                          "isUsers",         "isRole",         "isAnnountcement",
                          "isOperLog",       "isLoginLog"})
    body[key] = true;
  return body;
}

TEST_F(DataClear, EverySwitchEmptiesItsKindAndKeepsTheFixedRows) {
  FillEverything();
  // Taken after the filling and before the clear. These tables are compared with their own earlier
  // size, so the test does not depend on how many rows the database starts with.
  const int64_t menus = Count("SELECT COUNT(*) FROM sys_menu");
  const int64_t admin_menus = Count("SELECT COUNT(*) FROM sys_role_menu WHERE role_id = 1");
  const int64_t custom = Count("SELECT COUNT(*) FROM custom_field_set");
  const int64_t shown = Count("SELECT COUNT(*) FROM fieldshow");
  // If role 1 had no menus, the later comparison would be 0 with 0 and prove nothing.
  ASSERT_GT(admin_menus, 0);
  WriteFile("outside.txt");
  // Belongs to no contract and climbs out of the upload folder. The row must go with the others
  // while the file it points to stays.
  Insert(
      "INSERT INTO contract_attachments (contract_id, file_path) VALUES (0, "
      "'/upFiles/../outside.txt')");

  ApiAnswer cleared = Clear(AllSwitches());
  // Compares the whole answer, so an extra field would fail as well as another message.
  ASSERT_EQ(cleared.json, json::parse(R"({"code":200,"msg":"数据清除成功"})")) << cleared.body;

  for (const auto& table : kFlatTables)
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + table), 0) << table;
  for (const auto& linked : kLinked) EXPECT_EQ(CountRows(linked), 0) << linked.table;
  for (const auto& table : kTrees) {
    SCOPED_TRACE(table);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + table), 1);
    EXPECT_EQ(Count("SELECT haschild FROM " + table + " WHERE id = 0"), 0);
  }
  // The two log tables must be empty as well, although the admin has logged in and has just sent
  // this request: the clear may leave no entry about itself.
  for (const char* table : {"contract", "contract_attachments", "sys_annountcement",
                            "sys_annountcement_send", "sys_oper_log", "sys_logininfor"})
    EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user WHERE user_id = 1"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user_role WHERE user_id = 1 AND role_id = 1"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_role"), 1);
  // The count runs over all roles, so equality means that role 1 kept its menus and the menu links
  // of other roles are gone.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_role_menu"), admin_menus);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_menu"), menus);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM custom_field_set"), custom);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM fieldshow"), shown);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM baseset"), 1);
  EXPECT_FALSE(fs::exists("upFiles/Contract/all.pdf"));
  EXPECT_FALSE(fs::exists("upFiles/avatar/u_a.png"));
  EXPECT_TRUE(fs::exists("outside.txt")) << "a path that leaves the upload folder";
  // The super user can still work after its own clear.
  EXPECT_EQ(admin_->Get("/database/backup/getBaseSet").code(), 200);
}

TEST_F(DataClear, ContractSwitchTakesEveryLinkedTableAndLinkedSwitchesOnlyTheirOwn) {
  ContractWithFile(testing_support::UniqueName("HT-LNK-"), "2024-02-02", "lnk.pdf");
  for (const auto& linked : kLinked) InsertLinked(linked);
  ASSERT_EQ(Clear({{"isPaymentInfo", true}}).code(), 200);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM payment_history"), 0);
  // Starts at 1 because index 0 is the table just cleared. Exactly one row also requires that
  // these tables were empty when the test began, as they are after the full clear above.
  for (size_t i = 1; i < kLinked.size(); ++i)
    EXPECT_EQ(CountRows(kLinked[i]), 1) << kLinked[i].table;
  EXPECT_GE(Count("SELECT COUNT(*) FROM contract"), 1);
  EXPECT_TRUE(fs::exists("upFiles/Contract/lnk.pdf"));

  // Puts back the payment row that the first clear took, so all five tables have something to lose
  // again.
  InsertLinked(kLinked[0]);
  // An explicit false for payments does not protect them: the contract switch takes the linked
  // tables regardless.
  ASSERT_EQ(Clear({{"isContract", true}, {"isPaymentInfo", false}}).code(), 200);
  for (const auto& linked : kLinked) EXPECT_EQ(CountRows(linked), 0) << linked.table;
  EXPECT_EQ(Count("SELECT COUNT(*) FROM contract"), 0);
  EXPECT_FALSE(fs::exists("upFiles/Contract/lnk.pdf"));

  // No switch at all is accepted and answered with the same success message.
  EXPECT_EQ(Clear(json::object()).json, json::parse(R"({"code":200,"msg":"数据清除成功"})"));
}

TEST_F(DataClear, RolesGoWithoutTheUsersLinksToThem) {
  int64_t role = testing_support::CreateRole(testing_support::UniqueName("role_only_"), {1});
  // Created with the role that is about to go, so a link exists that should outlive it.
  int64_t user =
      testing_support::CreateUser(testing_support::UniqueName("role_user_"), kPassword, {role});
  ASSERT_EQ(Clear({{"isRole", true}}).code(), 200);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_role WHERE role_id = ?", dal::MakeArgs(role)), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_role_menu WHERE role_id = ?", dal::MakeArgs(role)), 0);
  // The link row stays behind when only roles are cleared; the users switch is not set here.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user_role WHERE user_id = ? AND role_id = ?",
                  dal::MakeArgs(user, role)),
            1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_role WHERE role_id = 1"), 1);
}

TEST_F(DataClear, AClearedUserIsRefusedOnItsNextRequest) {
  std::string name = testing_support::UniqueName("cleared_");
  testing_support::CreateUser(name, kPassword);
  ApiClient user;
  ASSERT_FALSE(user.Login(name, kPassword).empty());
  // Shows that the token works beforehand, so the refusal below can only come from the clear.
  ASSERT_EQ(user.Get("/database/backup/getBaseSet").code(), 200);
  ASSERT_EQ(Clear({{"isUsers", true}}).code(), 200);
  // The same token is sent again. The user is refused at once and does not keep access until the
  // token runs out.
  EXPECT_EQ(user.Get("/database/backup/getBaseSet").json,
            json::parse(R"({"code":601,"msg":"用户被禁用"})"));
}

TEST_F(DataClear, ByDateRemovesExactlyTheRowsInRangeAndTheirUnsharedFiles) {
  // The fixed numbers and the shared file need a clean start: a leftover attachment naming d1.pdf
  // or d2.pdf would change which files may go.
  Exec("DELETE FROM contract_attachments");
  Exec("DELETE FROM contract");
  // Dates on both edges of the range and one day outside on either side. Start and end are
  // inclusive, so January 1 and 31 go while December 31 and February 1 stay.
  const int64_t first_day = ContractWithFile("HT-D-1", "2024-01-01", "d1.pdf");
  const int64_t last_day = ContractWithFile("HT-D-2", "2024-01-31", "d2.pdf");
  const int64_t after = ContractWithFile("HT-D-3", "2024-02-01", "d3.pdf");
  const int64_t before = ContractWithFile("HT-D-0", "2023-12-31", "d0.pdf");
  // A copied contract outside the range shares the first one's file.
  Insert("INSERT INTO contract_attachments (contract_id, file_path) VALUES (?, ?)",
         dal::MakeArgs(after, std::string("/upFiles/Contract/d1.pdf")));
  for (const auto& linked : kLinked) {
    Exec(std::string("DELETE FROM ") + linked.table);
    // Four rows per table with the same edge dates, two of them in range, so two must be left in
    // each.
    for (const char* day : {"2023-12-31", "2024-01-01", "2024-01-31", "2024-02-01"})
      InsertLinked(linked, day);
  }
  Exec("DELETE FROM sys_annountcement_send");
  Exec("DELETE FROM sys_annountcement");
  // The end date counts as a whole day: 23:59:59 on January 31 is still in range, midnight of
  // February 1 is not.
  for (const char* at : {"2023-12-31 23:59:59", "2024-01-01 00:00:00", "2024-01-31 23:59:59",
                         "2024-02-01 00:00:00"}) {
    // The time is stored as the title too, so the survivors can be told apart by name later.
    int64_t annt = Insert("INSERT INTO sys_annountcement (title, send_time) VALUES (?, ?)",
                          dal::MakeArgs(std::string(at), std::string(at)));
    Insert("INSERT INTO sys_annountcement_send (annt_id, user_id) VALUES (?, 1)",
           dal::MakeArgs(annt));
  }

  // The switches of this route end in ByDate, unlike those of the full clear.
  json body = {{"startDate", "2024-01-01"},     {"endDate", "2024-01-31"},
               {"isContractByDate", true},      {"isPaymentInfoByDate", true},
               {"isExecutionInfoByDate", true}, {"isAmendmentInfoByDate", true},
               {"isBreachInfoByDate", true},    {"isClaimInfoByDate", true},
               {"isAnnountcementByDate", true}};
  ApiAnswer cleared = ClearByDate(body);
  ASSERT_EQ(cleared.json, json::parse(R"({"code":200,"msg":"按时间段数据清除成功"})"))
      << cleared.body;

  EXPECT_EQ(
      Count("SELECT COUNT(*) FROM contract WHERE id IN (?, ?)", dal::MakeArgs(first_day, last_day)),
      0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM contract WHERE id IN (?, ?)", dal::MakeArgs(after, before)),
            2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM contract_attachments WHERE contract_id IN (?, ?)",
                  dal::MakeArgs(first_day, last_day)),
            0);
  // A file may go only when no remaining attachment names it. The copy from February keeps d1.pdf,
  // while d2.pdf had a single owner and is removed.
  EXPECT_TRUE(fs::exists("upFiles/Contract/d1.pdf")) << "still named by the copy";
  EXPECT_FALSE(fs::exists("upFiles/Contract/d2.pdf"));
  EXPECT_TRUE(fs::exists("upFiles/Contract/d3.pdf"));
  EXPECT_TRUE(fs::exists("upFiles/Contract/d0.pdf"));
  for (const auto& linked : kLinked) {
    SCOPED_TRACE(linked.table);
    // Finds the two rows outside the range by date. Together with the total of 2 below, this
    // proves that exactly those remained.
    EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ") + linked.table + " WHERE " + linked.date +
                    " IN ('2023-12-31', '2024-02-01')"),
              2);
    EXPECT_EQ(CountRows(linked), 2);
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_annountcement"), 2);
  // One send row was made per announcement, so the two belonging to the removed announcements must
  // have gone with them.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_annountcement_send"), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_annountcement WHERE title IN ('2023-12-31 23:59:59', "
                  "'2024-02-01 00:00:00')"),
            2);
}

TEST_F(DataClear, ByDateNeedsBothDatesAndAReversedRangeMatchesNothing) {
  ContractWithFile(testing_support::UniqueName("HT-R-"), "2024-01-15", "r.pdf");
  const int64_t contracts = Count("SELECT COUNT(*) FROM contract");
  // An empty end date counts as missing, and the request is refused instead of being read as an
  // open range.
  ApiAnswer missing =
      ClearByDate({{"startDate", "2024-01-01"}, {"endDate", ""}, {"isContractByDate", true}});
  EXPECT_EQ(missing.json, json::parse(R"({"code":500,"msg":"请选择完整的时间范围"})"));
  // No date is both on or after January 31 and on or before January 1. The contract dated January
  // 15 would be caught if the two dates were swapped, so its survival shows that they are taken as
  // sent.
  ApiAnswer reversed = ClearByDate(
      {{"startDate", "2024-01-31"}, {"endDate", "2024-01-01"}, {"isContractByDate", true}});
  EXPECT_EQ(reversed.code(), 200) << reversed.body;
  EXPECT_EQ(Count("SELECT COUNT(*) FROM contract"), contracts);
  EXPECT_TRUE(fs::exists("upFiles/Contract/r.pdf"));
}

TEST_F(DataClear, AFailingStepUndoesEveryEarlierOneAndRemovesNoFile) {
  Insert("INSERT INTO status_set (status) VALUES ('kept')");
  const int64_t contract =
      ContractWithFile(testing_support::UniqueName("HT-F-"), "2024-03-03", "f.pdf");
  const std::string db = config::Data().mysql.database;
  // Moving the login log table away makes that step fail on a real database error while the status
  // and contract steps can still succeed.
  ASSERT_TRUE(testing_support::RunRootSql("RENAME TABLE `" + db + "`.sys_logininfor TO `" + db +
                                          "`.sys_logininfor_away")
                  .ok());
  ApiAnswer failed = Clear({{"isStatus", true}, {"isContract", true}, {"isLoginLog", true}});
  // The table returns right after the request and before the checks, so the tests that follow have
  // it again.
  ASSERT_TRUE(testing_support::RunRootSql("RENAME TABLE `" + db + "`.sys_logininfor_away TO `" +
                                          db + "`.sys_logininfor")
                  .ok());
  EXPECT_EQ(failed.code(), 500);
  // The message names the step that failed; the database's own text after the prefix is left open.
  EXPECT_EQ(failed.msg().rfind("清除登录日志失败: ", 0), 0u) << failed.msg();
  // At least one, because other tests may have left status rows of their own.
  EXPECT_GE(Count("SELECT COUNT(*) FROM status_set"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM contract WHERE id = ?", dal::MakeArgs(contract)), 1);
  // A rollback cannot bring a deleted file back, so files may be removed only once the rows are
  // gone for good.
  EXPECT_TRUE(fs::exists("upFiles/Contract/f.pdf"));
}

TEST_F(DataClear, FilesAreRemovedOnlyInsideTheUploadFolder) {
  WriteFile("elsewhere/target.pdf");
  fs::create_directories("upFiles/Contract");
  std::error_code ignored;
  // Creating a link throws if the name is taken, so a leftover is removed first. The error code
  // form keeps the usual case, where nothing is there, from throwing.
  fs::remove("upFiles/Contract/link.pdf", ignored);
  // The target is made absolute because a relative one would be resolved from the link's own
  // folder, upFiles/Contract, and point nowhere.
  fs::create_symlink(fs::absolute("elsewhere/target.pdf"), "upFiles/Contract/link.pdf");
  WriteFile("tempPic/t.jpg");
  // A link leading outside, a climb with "..", a neighbouring folder, the upload folder itself and
  // a blank path. None of them may remove anything, and none may make the clear fail.
  for (const char* path : {"/upFiles/Contract/link.pdf", "/upFiles/../elsewhere/target.pdf",
                           "/tempPic/t.jpg", "/upFiles", "   "})
    Insert("INSERT INTO contract_attachments (contract_id, file_path) VALUES (0, ?)",
           dal::MakeArgs(std::string(path)));
  ASSERT_EQ(Clear({{"isContract", true}}).code(), 200);
  EXPECT_TRUE(fs::exists("elsewhere/target.pdf"));
  // The link itself stays too, not just its target, so a path whose real location lies outside is
  // skipped altogether.
  EXPECT_TRUE(fs::is_symlink("upFiles/Contract/link.pdf"));
  EXPECT_TRUE(fs::exists("tempPic/t.jpg"));
  EXPECT_TRUE(fs::is_directory("upFiles"));
}

TEST_F(DataClear, UnreadableBodiesAreRefused) {
  for (const char* route : {"/database/clear/clearData", "/database/clear/clearDataByDate"}) {
    SCOPED_TRACE(route);
    // Sent as raw text because a lone brace is not valid JSON and could not be built as a json
    // value.
    ApiAnswer answer = admin_->Send("POST", route, "{", "application/json");
    EXPECT_EQ(answer.code(), 500);
    // Checks the start of the message only, as the details after the prefix may vary.
    EXPECT_EQ(answer.msg().rfind("参数错误：", 0), 0u) << answer.msg();
  }
}

}  // namespace
