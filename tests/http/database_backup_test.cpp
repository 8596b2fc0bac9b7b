// Backup, backup list, schedule and restore over real HTTP, with the real MariaDB dump and
// client tools, on a database of this binary's own (a restore replaces every table).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/service/database/database_backup_service.h"
#include "config/config.h"
#include "framework/dal/executor.h"
#include "framework/dal/gorm.h"
#include "framework/datetime/datetime.h"
#include "framework/http/static_files.h"
#include "support/api_test_support.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
using datetime::Datetime;
using nlohmann::json;
using testing_support::ApiAnswer;
using testing_support::ApiClient;

// Password of the ordinary user made in SetUpTestSuite: CreateUser stores it and the sign-in right
// after uses it, so both must take it from here.
constexpr const char* kPassword = "backup-test-pass";

// Reads in binary, so a dump comes back byte for byte. A file that cannot be opened gives an empty
// string and no failure, so a caller that needs the file has to compare its content.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Makes the parent folders first, because SetUp deletes upFiles/backup and an output stream does
// not create folders. Existing content is replaced.
void WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// ASSERT needs a void function, and it leaves this helper alone: the calling test is marked failed
// but goes on with its next line.
void Exec(const std::string& sql, const dal::Args& args = {}) {
  auto done = dal::GormDb()->Exec(sql, args);
  ASSERT_TRUE(done.ok()) << sql << ": " << done.error();
}

// Uses EXPECT because a fatal assertion cannot stand in a function that returns a value. A failed
// query gives -1, which matches none of the counts expected below.
int64_t Count(const std::string& sql) {
  auto count = dal::SelectInt(*dal::GormDb(), sql, {});
  EXPECT_TRUE(count.ok()) << count.error();
  return count.ok() ? *count : -1;
}

// Table name -> CHECKSUM TABLE value, for every table of the database.
std::map<std::string, std::string> Checksums() {
  // The map is keyed and sorted by table name, so two results compare equal whatever order the
  // server lists the tables in. A table that is added or gone makes them differ as well.
  std::map<std::string, std::string> sums;
  auto tables = dal::GormDb()->Query(
      "SELECT table_name FROM information_schema.tables WHERE table_schema = DATABASE()", {});
  EXPECT_TRUE(tables.ok()) << tables.error();
  if (!tables.ok()) return sums;
  for (const auto& row : tables->rows) {
    auto sum = dal::GormDb()->Query("CHECKSUM TABLE `" + *row[0] + "`", {});
    EXPECT_TRUE(sum.ok()) << sum.error();
    // Column 0 of the answer is the table and column 1 its checksum. The server reports NULL when
    // it has no checksum for a table; the word is stored so that such a table still takes part in
    // the comparison.
    if (sum.ok()) sums[*row[0]] = sum->rows[0][1].value_or("NULL");
  }
  return sums;
}

// Sorted names of the regular files directly in the backup folder; subfolders are neither listed
// nor entered. With the error code overload a missing folder gives an empty set instead of an
// exception, which tests rely on before the first backup.
std::set<std::string> BackupFiles() {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("upFiles/backup", error))
    if (entry.is_regular_file()) names.insert(entry.path().filename().string());
  return names;
}

// The dump and client tools as the server finds them: MySql/bin below the working folder.
void LinkTool(const char* name, const fs::path& target) {
  fs::path link = fs::path("MySql/bin") / name;
  std::error_code ignored;
  // The old link has to go first, since create_symlink fails on an existing name. Removing a
  // symlink leaves its target alone, so the real tools are not touched. The creation itself throws
  // on failure, so a test cannot run on with the wrong tool.
  fs::remove(link, ignored);
  fs::create_symlink(target, link);
}

void InstallRealTools() {
  LinkTool("mysqldump", "/usr/bin/mariadb-dump");
  LinkTool("mysql", "/usr/bin/mariadb");
}

// A stand-in dump tool: records its arguments, its environment and its option file, then
// writes a line (and fails with the given status unless it is 0).
void InstallRecordingDumpTool(int exit_status) {
  // The path must be absolute: a relative symlink target is resolved from the folder of the link,
  // MySql/bin, and not from the working folder.
  fs::path script = fs::absolute("fake-mysqldump.sh");
  // The script takes the option file from its first argument by cutting off the
  // "--defaults-extra-file=" prefix. It notes mode and content during the run because the file is
  // expected to be gone afterwards. The complaint goes to standard error, so a test can tell
  // whether that stream leaks into the backup. A status of 3 makes the last line "exit 3".
  WriteFile(script,
            "#!/bin/sh\n"
            "printf '%s\\n' \"$@\" > \"$PWD/fake-args\"\n"
            "env > \"$PWD/fake-env\"\n"
            "opt=${1#--defaults-extra-file=}\n"
            "stat -c %a \"$opt\" > \"$PWD/fake-mode\"\n"
            "cat \"$opt\" > \"$PWD/fake-options\"\n"
            "echo \"$opt\" > \"$PWD/fake-option-path\"\n"
            "echo '-- fake dump'\n"
            "echo 'complaint' >&2\n"
            "exit " +
                std::to_string(exit_status) + "\n");
  // WriteFile creates a plain file; without the execute bit the script could not be started
  // through the link.
  fs::permissions(script, fs::perms::owner_all);
  LinkTool("mysqldump", script);
}

// A dump tool that takes a second, marking its start.
void InstallSlowDumpTool() {
  // The marker file tells a test that the dump is under way, and the one-second sleep leaves it
  // time to act meanwhile. The line printed after the sleep is missing if the script is stopped
  // early. A marker from an earlier run must be removed before use.
  fs::path script = fs::absolute("slow-mysqldump.sh");
  WriteFile(script, "#!/bin/sh\ntouch \"$PWD/slow-started\"\nsleep 1\necho '-- slow dump'\n");
  fs::permissions(script, fs::perms::owner_all);
  LinkTool("mysqldump", script);
}

// A failed query counts as 0 rows, so the wait in SetUpTestSuite simply keeps polling; the failure
// is recorded all the same.
int64_t LoginRows() {
  auto rows = dal::SelectInt(*dal::GormDb(), "SELECT COUNT(*) FROM sys_logininfor", {});
  EXPECT_TRUE(rows.ok()) << rows.error();
  return rows.ok() ? *rows : 0;
}

// Polls up to 1000 times with 10 ms between, about 10 seconds plus the time the condition takes.
// The closing call decides the result, so the condition is evaluated once more after it first
// held: it must be repeatable and stay true.
template <class Done>
bool WaitFor(Done&& done) {
  for (int i = 0; i < 1000 && !done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

// One private database, one working folder and two signed-in clients serve the whole suite. SetUp
// resets the tools, the backup folder and the clock but no table, so a test that needs a certain
// settings row sets it itself, and one that removes the row has to put it back.
class DatabaseBackup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the name keeps two runs of this binary at the same time from restoring
    // over each other's tables.
    testing_support::UsePrivateDatabase("zdht_backup_" + std::to_string(::getpid()));
    // From here on relative paths such as upFiles/backup, MySql/bin and fake-args lie in the
    // temporary folder. The change must come before the folders and links below are made.
    fs::current_path(testing_support::TestEnv::Get().temp_dir());
    config::Config settings = config::Data();
    settings.zdsoft.up_files_path = "upFiles/";
    config::SetData(settings);
    // LinkTool does not create the folder of its link, so this has to precede InstallRealTools.
    fs::create_directories("MySql/bin");
    WriteFile("MySql/my.ini", "[mysqld]\n");
    InstallRealTools();

    // Taken before the first sign-in. With 5 rows at this point the wait below ends at 7, one row
    // for the administrator and one for the ordinary user.
    const int64_t logins_before = LoginRows();
    admin_ = new ApiClient();
    ASSERT_FALSE(admin_->LoginAsAdmin().empty());
    std::string name = testing_support::UniqueName("backup_plain_");
    testing_support::CreateUser(name, kPassword);
    plain_ = new ApiClient();
    ASSERT_FALSE(plain_->Login(name, kPassword).empty());
    // Sign-ins are logged in the background: a row landing later would change the checksums.
    ASSERT_TRUE(WaitFor([&] { return LoginRows() >= logins_before + 2; }));
  }
  static void TearDownTestSuite() {
    // An empty function takes the place of the test's clock, so a fixed time does not outlive the
    // suite.
    service::SetBackupClock({});
    delete admin_;
    delete plain_;
    admin_ = plain_ = nullptr;
  }
  void SetUp() override {
    InstallRealTools();
    std::error_code ignored;
    // Removes the folder itself, not just its files: the list test starts from a missing folder,
    // and several tests compare the exact set of files in it.
    fs::remove_all("upFiles/backup", ignored);
    service::SetBackupClock({});
  }
  void TearDown() override { service::SetBackupClock({}); }

  static ApiAnswer StartBackup() { return admin_->PostJson("/database/backup/startBackup", {}); }
  static ApiAnswer Restore(const json& body) {
    return admin_->PutJson("/database/restore/databaseRestore", body);
  }
  // Saving restarts the scheduler; its real 60-second loop must not tick into later tests.
  static ApiAnswer SaveSchedule(const json& body) {
    ApiAnswer answer = admin_->PostJson("/database/backup/saveAutoBackupParameters", body);
    // A service object made just for this call can stop the loop that the request started, so the
    // loop does not belong to a single object. The answer is kept from before the stop.
    service::DatabaseBackupService(dal::GormDb()).StopAutoBackup();
    return answer;
  }

  // Static because the suite-level functions create and delete them; signing in for each test
  // would also add log rows while checksums are being compared.
  static ApiClient* admin_;
  static ApiClient* plain_;
};

ApiClient* DatabaseBackup::admin_ = nullptr;
ApiClient* DatabaseBackup::plain_ = nullptr;

TEST_F(DatabaseBackup, RestoreBringsBackExactlyTheRowsOfTheBackup) {
  Exec("INSERT INTO status_set (status) VALUES ('备份前'), ('待恢复')");
  // Values that a careless dump would damage: Chinese text, a decimal, a NULL date, a quote and a
  // backslash. The four backslashes here are two in the SQL text and one in the stored name; the
  // doubled quote is stored as one.
  Exec(
      "INSERT INTO contract (htbh, htmc, htje, htqdrq) VALUES ('HT-BK-1', '合同一', 1200.50, "
      "'2024-01-31'), ('HT-BK-2', 'quote '' and \\\\ backslash', 0.01, NULL)");
  const auto before = Checksums();
  // Two empty maps would compare equal, so without this guard the final comparison could pass
  // without having looked at a table.
  ASSERT_FALSE(before.empty());

  ApiAnswer backup = StartBackup();
  ASSERT_EQ(backup.code(), 200) << backup.body;
  EXPECT_EQ(backup.msg(), "数据库备份成功");
  const std::string file = backup.json["data"]["fileName"].get<std::string>();
  // Matches a name such as 2025-03-07_093015.sql. A numbered name ending in _1.sql would not
  // match, and the emptied folder gives no cause for one.
  EXPECT_TRUE(std::regex_match(file, std::regex(R"(\d{4}-\d{2}-\d{2}_\d{6}\.sql)"))) << file;
  // The dump tool writes this line last, so finding it shows that the file was not cut short.
  EXPECT_TRUE(ReadFile(fs::path("upFiles/backup") / file).find("Dump completed") !=
              std::string::npos);

  // A deleted, an added and a changed row in three tables, so the restore has to bring back, drop
  // and revert.
  Exec("DELETE FROM contract WHERE htbh = 'HT-BK-1'");
  Exec("INSERT INTO status_set (status) VALUES ('备份后')");
  Exec("UPDATE sys_user SET nick_name = 'changed' WHERE user_id = 1");
  // Proves that the checksums notice the changes; otherwise the equality after the restore would
  // say nothing.
  EXPECT_NE(Checksums(), before);

  ApiAnswer restored = Restore({{"filename", file}});
  ASSERT_EQ(restored.code(), 200) << restored.body;
  EXPECT_EQ(restored.json, json::parse(R"({"code":200,"data":null,"msg":"数据库恢复成功"})"));
  // The settings row comes back as dumped, before the backup recorded its time.
  EXPECT_EQ(Checksums(), before);
}

TEST_F(DatabaseBackup, LastBackupTimeAndSettingsAnswerDirectly) {
  // The tests share the settings row, and an earlier backup may have left its time in it.
  Exec("UPDATE baseset SET last_back_date = NULL");
  ApiAnswer never = admin_->Get("/database/backup/getLastBackupDateTime");
  EXPECT_EQ(never.json,
            json::parse(R"({"code":200,"data":{"lastBackDate":null},"msg":"success"})"));

  // One fixed instant has to show up in both places: 2025-03-07 09:30:15 gives the file name
  // 2025-03-07_093015.sql and the stored time 2025-03-07 09:30:15.
  service::SetBackupClock([] { return Datetime::FromLocal(2025, 3, 7, 9, 30, 15); });
  ApiAnswer backup = StartBackup();
  ASSERT_EQ(backup.code(), 200) << backup.body;
  EXPECT_EQ(backup.json["data"]["fileName"], "2025-03-07_093015.sql");
  // Read through the ordinary user, which also shows that this route asks for no special
  // permission.
  ApiAnswer last = plain_->Get("/database/backup/getLastBackupDateTime");
  EXPECT_EQ(last.json["data"]["lastBackDate"], "2025-03-07 09:30:15");

  ApiAnswer base = plain_->Get("/database/backup/getBaseSet");
  ASSERT_EQ(base.code(), 200) << base.body;
  EXPECT_EQ(base.msg(), "success");
  EXPECT_EQ(base.json["data"]["lastBackDate"], "2025-03-07 09:30:15");
  EXPECT_TRUE(base.json["data"].contains("partnerLeftWidth"));
  // Exactly code, msg and data: an extra top-level key would fail here.
  EXPECT_EQ(base.json.size(), 3u);
}

TEST_F(DatabaseBackup, ListIsNewestFirstWithNamesInOrderOnEqualTimes) {
  // A missing folder answers an empty array, while a folder without files answers null. Clients
  // can tell the two apart, so the whole answers are compared.
  ApiAnswer missing = admin_->Get("/database/backup/getBackFiles");
  EXPECT_EQ(missing.json, json::parse(R"({"code":200,"data":[],"msg":"success"})"));
  fs::create_directories("upFiles/backup/folder");
  ApiAnswer empty = admin_->Get("/database/backup/getBackFiles");
  EXPECT_EQ(empty.json, json::parse(R"({"code":200,"data":null,"msg":"success"})"));

  // The times are set by hand because files written in a row may get equal or different ones.
  // a.txt and b.sql share the newer time, so the name decides between them, and c.sql comes last
  // for its age. The files are created as b, a, c, so creation order cannot produce the expected
  // list.
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
  const auto new_time = fs::file_time_type::clock::now();
  for (const char* name : {"b.sql", "a.txt", "c.sql"})
    WriteFile(fs::path("upFiles/backup") / name, "x");
  fs::last_write_time("upFiles/backup/c.sql", old_time);
  fs::last_write_time("upFiles/backup/a.txt", new_time);
  fs::last_write_time("upFiles/backup/b.sql", new_time);
  ApiAnswer listed = plain_->Get("/database/backup/getBackFiles");
  EXPECT_EQ(listed.json["data"], json::parse(R"([{"id":"0","filename":"a.txt"},
      {"id":"1","filename":"b.sql"},{"id":"2","filename":"c.sql"}])"));
}

TEST_F(DatabaseBackup, ScheduleIsCheckedStoredAndAnswered) {
  // A marker in a column that the schedule does not own. The check for 33 further down shows that
  // saving leaves the rest of the row alone.
  Exec("UPDATE baseset SET partner_left_width = 33");
  struct Case {
    json body;
    std::string msg;  // empty: saved
  } cases[] = {
      {{{"isBackupEveryday", true},
        {"value1", "24:00"},
        {"isBackupEveryWeek", true},
        {"weekSelect", "7"},
        {"value2", "23:55"}},
       ""},
      {{{"isBackupEveryday", true}, {"value1", "25:00"}},
       "每天备份的时间无效：25:00（应为 HH:MM）"},
      {{{"isBackupEveryday", true}, {"value1", nullptr}}, "请选择每天备份的时间"},
      {{{"isBackupEveryWeek", true}, {"weekSelect", "0"}, {"value2", "10:00"}},
       "每周备份的日期无效：0（应为 1 到 7）"},
  };
  // The order of the cases matters: the first one is stored and the three after it are refused, so
  // the read that follows must still show the first.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.dump());
    ApiAnswer saved = SaveSchedule(c.body);
    if (c.msg.empty()) {
      EXPECT_EQ(saved.json, json::parse(R"({"code":200,"msg":"成功"})"));
    } else {
      EXPECT_EQ(saved.code(), 500);
      EXPECT_EQ(saved.msg(), c.msg);
    }
  }
  // The refused ones changed nothing.
  ApiAnswer read = admin_->Get("/database/backup/getAutoBackupParameters");
  EXPECT_EQ(read.json, json::parse(R"({"code":200,"data":{"IsAutoBackEveryDay":true,
      "IsAutoBackEveryWeek":true,"TimeOfEveryDayBackup":"24:00","TimeOfEveryWeekBackup":"23:55",
      "WeekOfEveryWeekBackup":"7"},"msg":"success"})"));

  // A null time is accepted here because the daily backup is off, and it is stored as an empty
  // string. The same null was refused above with the daily backup on.
  ApiAnswer off = SaveSchedule({{"isBackupEveryday", false}, {"value1", nullptr}});
  EXPECT_EQ(off.code(), 200) << off.body;
  read = admin_->Get("/database/backup/getAutoBackupParameters");
  EXPECT_EQ(read.json["data"]["IsAutoBackEveryDay"], false);
  EXPECT_EQ(read.json["data"]["TimeOfEveryDayBackup"], "");
  EXPECT_EQ(Count("SELECT partner_left_width FROM baseset ORDER BY id LIMIT 1"), 33);

  // A lone brace is broken JSON. Just the failure and some message are required, since the wording
  // is not fixed here.
  ApiAnswer unreadable =
      admin_->Send("POST", "/database/backup/saveAutoBackupParameters", "{", "application/json");
  EXPECT_EQ(unreadable.code(), 500);
  EXPECT_FALSE(unreadable.msg().empty());
  // The same route also takes a form, where the flag arrives as the text "true" and not as a JSON
  // boolean.
  ApiAnswer form = admin_->PostForm("/database/backup/saveAutoBackupParameters",
                                    {{"isBackupEveryday", "true"}, {"value1", "08:00"}});
  EXPECT_EQ(form.code(), 200) << form.body;
  EXPECT_EQ(
      admin_->Get("/database/backup/getAutoBackupParameters").json["data"]["TimeOfEveryDayBackup"],
      "08:00");
  SaveSchedule({});
}

TEST_F(DatabaseBackup, WithoutASettingsRowTheWritersCreateOne) {
  // Keeps the seeded row aside, since the table has to be empty for both halves of this test.
  Exec("CREATE TABLE kept_baseset SELECT * FROM baseset");
  Exec("DELETE FROM baseset");
  // Without a row the read still answers an object, with id 0 and a null time, rather than an
  // error.
  ApiAnswer empty = admin_->Get("/database/backup/getBaseSet");
  EXPECT_EQ(empty.json["data"]["id"], 0);
  EXPECT_TRUE(empty.json["data"]["lastBackDate"].is_null());
  EXPECT_EQ(
      admin_->Get("/database/backup/getAutoBackupParameters").json["data"]["IsAutoBackEveryDay"],
      false);

  service::SetBackupClock([] { return Datetime::FromLocal(2025, 4, 1, 12, 0, 0); });
  ASSERT_EQ(StartBackup().code(), 200);
  // The backup has to create the row itself: its time is set and the untouched columns hold 0 or
  // an empty string, not NULL. A count of 1 also rules out a second row.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM baseset WHERE last_back_date = '2025-04-01 12:00:00' AND "
                  "partner_left_width = 0 AND time_of_every_day_backup = ''"),
            1);
  // Empties the table again, so that saving a schedule is tested as the creator too and does not
  // just update the row the backup made.
  Exec("DELETE FROM baseset");
  ASSERT_EQ(
      SaveSchedule({{"isBackupEveryWeek", true}, {"weekSelect", "2"}, {"value2", "07:15"}}).code(),
      200);
  // Saving makes no backup, so the time in the new row stays NULL while the other columns get
  // their zero values.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM baseset WHERE is_auto_back_every_week = 1 AND "
                  "week_of_every_week_backup = '2' AND time_of_every_week_backup = '07:15' AND "
                  "last_back_date IS NULL AND httx_days = 0"),
            1);
  // The created row must go before the copy returns, or the table would hold two settings rows.
  Exec("DELETE FROM baseset");
  // The seeded row back, for the tests that follow.
  Exec("INSERT INTO baseset SELECT * FROM kept_baseset");
  Exec("DROP TABLE kept_baseset");
}

TEST_F(DatabaseBackup, ScheduledChecksBackUpDailyWeeklyAndAtMidnight) {
  // The check is called directly, without a loop, so each case decides exactly when it runs and at
  // what time.
  service::DatabaseBackupService service(dal::GormDb());
  // "backups" is the number of files one check should add. Times match by the minute: 08:00 fits
  // 08:00:05 but not 08:01:05. "24:00" falls due at 00:00 of the following day. Daily and weekly
  // are judged separately, so both at 23:55 on a Saturday give two files.
  struct Case {
    const char* name;
    json schedule;
    Datetime now;
    size_t backups;
  } cases[] = {
      // 2026-01-03 is a Saturday ("7").
      {"daily",
       {{"isBackupEveryday", true}, {"value1", "08:00"}},
       Datetime::FromLocal(2026, 1, 5, 8, 0, 5),
       1},
      {"daily other minute",
       {{"isBackupEveryday", true}, {"value1", "08:00"}},
       Datetime::FromLocal(2026, 1, 5, 8, 1, 5),
       0},
      {"weekly",
       {{"isBackupEveryWeek", true}, {"weekSelect", "7"}, {"value2", "23:55"}},
       Datetime::FromLocal(2026, 1, 3, 23, 55, 40),
       1},
      {"weekly other day",
       {{"isBackupEveryWeek", true}, {"weekSelect", "1"}, {"value2", "23:55"}},
       Datetime::FromLocal(2026, 1, 3, 23, 55, 40),
       0},
      {"24:00 at midnight",
       {{"isBackupEveryday", true}, {"value1", "24:00"}},
       Datetime::FromLocal(2026, 1, 4, 0, 0, 0),
       1},
      {"both at once",
       {{"isBackupEveryday", true},
        {"value1", "23:55"},
        {"isBackupEveryWeek", true},
        {"weekSelect", "7"},
        {"value2", "23:55"}},
       Datetime::FromLocal(2026, 1, 10, 23, 55, 1),
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the time recorded by the previous case, so that it cannot influence whether this one
    // is due.
    Exec("UPDATE baseset SET last_back_date = NULL");
    ASSERT_EQ(SaveSchedule(c.schedule).code(), 200);
    const Datetime now = c.now;
    // The lambda holds a copy, because the service keeps the clock after this statement and must
    // not depend on a local variable.
    service::SetBackupClock([now] { return now; });
    // Files pile up over the cases, since the folder is emptied once per test; the difference is
    // what counts.
    const size_t before = BackupFiles().size();
    service.CheckAndBackup();
    EXPECT_EQ(BackupFiles().size(), before + c.backups);
    // A late tick in the same minute does not back up again.
    service.CheckAndBackup();
    EXPECT_EQ(BackupFiles().size(), before + c.backups);
  }
  SaveSchedule({});
}

TEST_F(DatabaseBackup, TheSchedulerLoopRunsTheCheckOnItsTicks) {
  Exec("UPDATE baseset SET last_back_date = NULL");
  ASSERT_EQ(SaveSchedule({{"isBackupEveryday", true}, {"value1", "06:30"}}).code(), 200);
  // The clock stands still, so every tick falls in the same minute. Many ticks at 20 ms must still
  // leave a single file.
  service::SetBackupClock([] { return Datetime::FromLocal(2026, 2, 2, 6, 30, 0); });
  service::SetBackupTickPeriod(std::chrono::milliseconds(20));
  service::DatabaseBackupService service(dal::GormDb());
  service.InitAutoBackup();
  // The result needs no check: after a timeout the folder is empty and the comparison below fails.
  WaitFor([] { return !BackupFiles().empty(); });
  service.StopAutoBackup();
  service::SetBackupTickPeriod(std::chrono::seconds(60));
  EXPECT_EQ(BackupFiles(), std::set<std::string>{"2026-02-02_063000.sql"});
  SaveSchedule({});
}

TEST_F(DatabaseBackup, SavingWhileAScheduledBackupRunsLeavesExactlyOneLoop) {
  Exec("UPDATE baseset SET last_back_date = NULL");
  const json daily = {{"isBackupEveryday", true}, {"value1", "06:30"}};
  ASSERT_EQ(SaveSchedule(daily).code(), 200);
  service::SetBackupClock([] { return Datetime::FromLocal(2026, 2, 3, 6, 30, 0); });
  std::error_code ignored;
  // The marker must be gone before the loop starts, or the wait below would end at once on an old
  // one.
  fs::remove("slow-started", ignored);
  InstallSlowDumpTool();
  service::SetBackupTickPeriod(std::chrono::milliseconds(20));
  service::DatabaseBackupService service(dal::GormDb());
  service.InitAutoBackup();
  // The save has to arrive during the dump. Without this wait it could be done before the first
  // tick, and nothing would overlap.
  ASSERT_TRUE(WaitFor([] { return fs::exists("slow-started"); }));

  // The save waits for the running check (at most about 2 seconds), then starts anew.
  ApiAnswer saved = admin_->PostJson("/database/backup/saveAutoBackupParameters", daily);
  EXPECT_EQ(saved.code(), 200) << saved.body;
  // The save above was posted directly because SaveSchedule would have stopped the loop counted
  // here. Polling allows the old loop a moment to leave; two loops side by side would keep the
  // count at 2.
  EXPECT_TRUE(WaitFor([] { return service::LiveBackupLoops() == 1; }));
  service.StopAutoBackup();
  EXPECT_TRUE(WaitFor([] { return service::LiveBackupLoops() == 0; }));
  service::SetBackupTickPeriod(std::chrono::seconds(60));
  ASSERT_TRUE(BackupFiles().count("2026-02-03_063000.sql"));
  // The line is printed after the script's sleep, so its presence shows that the save did not
  // break off the dump.
  EXPECT_EQ(ReadFile("upFiles/backup/2026-02-03_063000.sql"), "-- slow dump\n")
      << "the running backup completes";
  SaveSchedule({});
}

TEST_F(DatabaseBackup, BackupsStartedTogetherWriteTwoGoodFiles) {
  // The same second for both, so only the claimed names keep them apart.
  service::SetBackupClock([] { return Datetime::FromLocal(2025, 5, 6, 7, 8, 9); });
  // launch::async forces a separate thread for each request; the default policy could run them one
  // after the other on get().
  auto first = std::async(std::launch::async, [] { return StartBackup(); });
  auto second = std::async(std::launch::async, [] { return StartBackup(); });
  ApiAnswer a = first.get();
  ApiAnswer b = second.get();
  ASSERT_EQ(a.code(), 200) << a.body;
  ASSERT_EQ(b.code(), 200) << b.body;
  EXPECT_EQ(BackupFiles(),
            (std::set<std::string>{"2025-05-06_070809.sql", "2025-05-06_070809_1.sql"}));
  // Both files need the start of a table and the closing line, so neither dump was cut off or left
  // empty because of the other.
  for (const std::string& name : BackupFiles()) {
    SCOPED_TRACE(name);
    std::string dump = ReadFile(fs::path("upFiles/backup") / name);
    EXPECT_NE(dump.find("CREATE TABLE `contract`"), std::string::npos);
    EXPECT_NE(dump.find("Dump completed"), std::string::npos);
  }
}

TEST_F(DatabaseBackup, ThePasswordTravelsOnlyInAPrivateOptionFile) {
  InstallRecordingDumpTool(0);
  ApiAnswer backup = StartBackup();
  ASSERT_EQ(backup.code(), 200) << backup.body;
  const std::string password = config::Data().mysql.password;
  // An empty string is found in any text, so the searches below would mean nothing without a real
  // password.
  ASSERT_FALSE(password.empty());
  const std::string args = ReadFile("fake-args");
  EXPECT_EQ(args.find(password), std::string::npos) << args;
  EXPECT_EQ(ReadFile("fake-env").find(password), std::string::npos);
  // The client tools accept this option in first place alone, and the recording script also looks
  // for it there.
  EXPECT_EQ(args.rfind("--defaults-extra-file=", 0), 0u) << args;
  // The script writes one argument per line, so this text checks order as well: the database name
  // directly follows the character set option.
  EXPECT_NE(args.find("--default-character-set=utf8mb4\n" + config::Data().mysql.database + "\n"),
            std::string::npos)
      << args;
  // Read and write for the owner and nothing for others, recorded while the tool was running.
  EXPECT_EQ(ReadFile("fake-mode"), "600\n");
  EXPECT_NE(ReadFile("fake-options").find(password), std::string::npos);
  std::string option_path = ReadFile("fake-option-path");
  // Drops the line end that echo added. With it the path would name no file, and the check below
  // would pass even if the option file were still there.
  option_path.pop_back();
  EXPECT_FALSE(fs::exists(option_path)) << "the option file outlived the run";
  // Only the standard output reaches the backup file.
  EXPECT_EQ(
      ReadFile(fs::path("upFiles/backup") / backup.json["data"]["fileName"].get<std::string>()),
      "-- fake dump\n");
}

TEST_F(DatabaseBackup, PasswordsWithOptionFileSyntaxReachTheTools) {
  const std::string user = "zdht_odd";
  // In an option file a hash sign can start a comment, quotes can delimit a value, and a backslash
  // before "s" is read as a space. Written without quoting, this value would reach the tools
  // changed.
  const std::string odd = "p#a\"s\\s w'rd";
  // Creating an account needs root. Inside the SQL literal the backslash and the single quote are
  // doubled, so the stored password equals the C++ string above.
  ASSERT_TRUE(testing_support::RunRootSql("CREATE OR REPLACE USER '" + user +
                                          "'@'127.0.0.1' IDENTIFIED BY 'p#a\"s\\\\s w''rd';"
                                          "GRANT ALL PRIVILEGES ON `" +
                                          config::Data().mysql.database + "`.* TO '" + user +
                                          "'@'127.0.0.1';")
                  .ok());
  const config::Config saved = config::Data();
  config::Config odd_settings = saved;
  odd_settings.mysql.username = user;
  odd_settings.mysql.password = odd;
  config::SetData(odd_settings);
  ApiAnswer backup = StartBackup();
  // Put back before the result is checked, so later tests run with the original account. The real
  // dump tool is linked here, and a 200 means it signed in with the odd password.
  config::SetData(saved);
  EXPECT_EQ(backup.code(), 200) << backup.body;
}

TEST_F(DatabaseBackup, AFailedDumpRemovesOnlyItsOwnFile) {
  // A neighbour that must survive: cleaning up after a failed dump may not sweep the folder.
  WriteFile("upFiles/backup/keep.sql", "kept");
  InstallRecordingDumpTool(3);
  ApiAnswer backup = StartBackup();
  EXPECT_EQ(backup.json, json::parse(R"({"code":500,"msg":"执行备份命令失败：exit status 3"})"));
  EXPECT_EQ(BackupFiles(), std::set<std::string>{"keep.sql"});

  // Deletes the link alone. The message must give the full path where the tool was looked for.
  fs::remove("MySql/bin/mysqldump");
  ApiAnswer missing = StartBackup();
  EXPECT_EQ(missing.msg(),
            "未找到 mysqldump 工具：" + (fs::current_path() / "MySql/bin/mysqldump").string());
}

TEST_F(DatabaseBackup, RestoreRefusesNamesOutsideTheBackupFolder) {
  // Both files really exist, so those names are refused for where they lead and not because
  // nothing is there.
  WriteFile("upFiles/backup/sub/x.sql", "SELECT 1;");
  WriteFile("upFiles/x.sql", "SELECT 1;");
  // Raw JSON bodies, so a missing key and unreadable text can be sent too. In the backslash case
  // the JSON escape and the C++ escape both stand for a single backslash. "sub" is a folder, which
  // does not count as a backup file.
  struct Case {
    std::string body;
    std::string msg;
  } cases[] = {
      {R"({"filename":""})", "备份文件名不能为空"},
      {R"({})", "备份文件名不能为空"},
      {R"({"filename":"../x.sql"})", "备份文件不存在: ../x.sql"},
      {R"({"filename":"sub\\x.sql"})", "备份文件不存在: sub\\x.sql"},
      {R"({"filename":"sub/x.sql"})", "备份文件不存在: sub/x.sql"},
      {R"({"filename":".."})", "备份文件不存在: .."},
      {R"({"filename":"none.sql"})", "备份文件不存在: none.sql"},
      {R"({"filename":"sub"})", "备份文件不存在: sub"},
      {"not json", "参数错误"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    ApiAnswer answer =
        admin_->Send("PUT", "/database/restore/databaseRestore", c.body, "text/plain");
    EXPECT_EQ(answer.code(), 500);
    EXPECT_EQ(answer.msg(), c.msg);
  }
  // A proper name passes the checks and reaches the client tool, whose own exit status of 1 is
  // then reported.
  WriteFile("upFiles/backup/broken.sql", "THIS IS NOT SQL;");
  ApiAnswer broken = Restore({{"filename", "broken.sql"}});
  EXPECT_EQ(broken.msg(), "执行恢复命令失败: exit status 1");
}

// The ordinary user gets code 601 on the gated routes whatever the body holds. The empty folder
// afterwards shows that the refused start did not make a backup first, and the three reading
// routes stay open to the same user.
TEST_F(DatabaseBackup, DestructiveRoutesNeedTheirPermissions) {
  struct Route {
    const char* method;
    const char* path;
  } gated[] = {
      {"POST", "/database/backup/startBackup"},
      {"PUT", "/database/restore/databaseRestore"},
      {"POST", "/database/clear/clearData"},
      {"POST", "/database/clear/clearDataByDate"},
      {"GET", "/database/backup/getAutoBackupParameters"},
      {"POST", "/database/backup/saveAutoBackupParameters"},
  };
  for (const auto& route : gated) {
    SCOPED_TRACE(route.path);
    ApiAnswer answer =
        plain_->Send(route.method, route.path, R"({"filename":"x.sql"})", "application/json");
    EXPECT_EQ(answer.json, json::parse(R"({"code":601,"msg":"权限不足"})"));
  }
  EXPECT_TRUE(BackupFiles().empty());
  for (const char* open : {"/database/backup/getBackFiles", "/database/backup/getBaseSet",
                           "/database/backup/getLastBackupDateTime"}) {
    SCOPED_TRACE(open);
    EXPECT_EQ(plain_->Get(open).code(), 200);
  }
}

}  // namespace
