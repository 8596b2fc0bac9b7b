// System settings over real HTTP (read, save, background upload and clear) and the service on a
// scratch database whose settings table is empty.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/model/system/base_set.h"
#include "app/service/system/system_setting_service.h"
#include "config/config.h"
#include "framework/dal/crud.h"
#include "framework/dal/executor.h"
#include "framework/dal/gorm.h"
#include "support/api_test_support.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::UniqueName;

// The 17 keys of the save body, with values unlike the defaults.
json SampleSave() {
  // Besides being a body to send, this is the list of keys that SaveBodyOf copies. A new setting
  // on the page has to be added here, or the fixture will not put it back after a test.
  return {{"partnerLeftWidth", 21}, {"wldwidLength", 6},
          {"wldwidIsAdd", true},    {"htidAdd", false},
          {"sfkidAdd", true},       {"htbgidAdd", false},
          {"htwyidAdd", true},      {"htspidAdd", false},
          {"httxAlert", true},      {"httxDays", 7},
          {"isNickName", true},     {"isPic", true},
          {"backgroundPicurl", ""}, {"isReminderLoginfo", false},
          {"loginfoNumber", 77},    {"isReminderOperinfo", true},
          {"operNumber", 88}};
}

// The save body that writes back what a settings answer holds.
json SaveBodyOf(const json& data) {
  // Just the keys are used. The settings answer also holds the id, the backup columns and the log
  // counts, which are not part of a save.
  const json sample = SampleSave();
  json body = json::object();
  for (const auto& [key, value] : sample.items()) body[key] = data[key];
  return body;
}

// The settings live in one shared row, so each test reads it before changing anything and writes
// the page values back afterwards. That is enough to restore the row because a save leaves the
// backup columns alone.
class SettingRoutes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::UseProductionUploadFolder(); }
  void SetUp() override {
    ASSERT_FALSE(client_.LoginAsAdmin().empty());
    ApiAnswer info = client_.Get("/system/setting/info");
    ASSERT_EQ(info.code(), 200) << info.body;
    // Has to be taken before the test body runs; TearDown builds its save body from it.
    original_ = info.json["data"];
  }
  // Other binaries read the shared row: put back what was there.
  void TearDown() override { client_.PostJson("/system/setting/save", SaveBodyOf(original_)); }

  // Asks the server anew on each call, so it shows what is stored now, while original_ keeps the
  // state from before the test.
  json Info() { return client_.Get("/system/setting/info").json["data"]; }

  ApiClient client_;
  json original_;
};

TEST_F(SettingRoutes, InfoAnswersEveryColumnAndTheLogSizes) {
  for (const char* key : {"id",
                          "partnerLeftWidth",
                          "wldwidLength",
                          "wldwidIsAdd",
                          "htidAdd",
                          "sfkidAdd",
                          "htbgidAdd",
                          "htwyidAdd",
                          "htspidAdd",
                          "httxAlert",
                          "httxDays",
                          "lastBackDate",
                          "isAutoBackEveryDay",
                          "isAutoBackEveryWeek",
                          "timeOfEveryDayBackup",
                          "timeOfEveryWeekBackup",
                          "weekOfEveryWeekBackup",
                          "isPic",
                          "backgroundPicurl",
                          "isNickName",
                          "isReminderLoginfo",
                          "loginfoNumber",
                          "isReminderOperinfo",
                          "operNumber",
                          "logininforCount",
                          "operlogCount"}) {
    EXPECT_TRUE(original_.contains(key)) << key;
  }
  // The list above names 26 keys: 24 columns and two log counts. Together with the size, the loop
  // also proves that the answer has no further key.
  EXPECT_EQ(original_.size(), 26u);
}

TEST_F(SettingRoutes, SaveRoundTripsThePageValuesOnly) {
  // Folds two backup columns into one number to compare before and after the save. COALESCE is
  // needed because NULL plus the flag would be NULL; without a backup date and with the flag set,
  // the result is 1.
  auto backup_before = dal::SelectInt(
      *dal::GormDb(),
      "SELECT COALESCE(UNIX_TIMESTAMP(last_back_date), 0) + is_auto_back_every_day FROM baseset "
      "ORDER BY id LIMIT 1",
      {});
  ApiAnswer saved = client_.PostJson("/system/setting/save", SampleSave());
  EXPECT_EQ(saved.code(), 200) << saved.body;
  EXPECT_EQ(saved.msg(), "系统设置保存成功");
  const json data = Info();
  const json sample = SampleSave();
  // Compares the sent keys one by one; the answer has more keys than the body, so the two objects
  // as a whole would differ.
  for (const auto& [key, value] : sample.items()) EXPECT_EQ(data[key], value) << key;
  auto backup_after = dal::SelectInt(
      *dal::GormDb(),
      "SELECT COALESCE(UNIX_TIMESTAMP(last_back_date), 0) + is_auto_back_every_day FROM baseset "
      "ORDER BY id LIMIT 1",
      {});
  // Both results have to be checked before they are dereferenced.
  ASSERT_TRUE(backup_before.ok() && backup_after.ok());
  EXPECT_EQ(*backup_before, *backup_after);

  json partial = SampleSave();
  partial.erase("operNumber");
  ASSERT_EQ(client_.PostJson("/system/setting/save", partial).code(), 200);
  // A key left out of the body is stored as zero, not kept: operNumber was 88 after the first save
  // and is now 0. A caller therefore has to send the whole set.
  EXPECT_EQ(Info()["operNumber"], 0);
}

TEST_F(SettingRoutes, UnreadableSaveBodyIsRefused) {
  // Text where a number belongs. Only the start of the message is compared, since the rest depends
  // on the parser.
  ApiAnswer answer = client_.PostJson("/system/setting/save", {{"operNumber", "many"}});
  EXPECT_EQ(answer.code(), 500);
  EXPECT_EQ(answer.msg().rfind("参数错误：", 0), 0u) << answer.msg();
}

TEST_F(SettingRoutes, UploadStoresPicturesWithoutChangingTheSetting) {
  ApiAnswer gif =
      client_.PostFile("/system/setting/uploadBackground", "file", "bg.gif", "GIF89a", "image/gif");
  EXPECT_EQ(gif.code(), 500);
  EXPECT_EQ(gif.msg(), "文件格式不合法");
  // The picture itself has an accepted type, but it is sent under a field name other than "file".
  ApiAnswer missing =
      client_.PostFile("/system/setting/uploadBackground", "other", "bg.png", "png", "image/png");
  EXPECT_EQ(missing.code(), 500);

  // The hex escape ends before the P, which is no hex digit, so the first byte is 0x89.
  ApiAnswer png = client_.PostFile("/system/setting/uploadBackground", "file", "bg.png",
                                   "\x89PNG fake", "image/png");
  ASSERT_EQ(png.code(), 200) << png.body;
  const std::string url = png.json["imgUrl"].get<std::string>();
  const std::string prefix = "/" + config::Data().zdsoft.up_files_path + "background/";
  EXPECT_EQ(url.rfind(prefix, 0), 0u) << url;
  // The address is the file's path relative to the working directory with a slash in front, so
  // dropping the first character gives the path on disk.
  EXPECT_TRUE(fs::exists(url.substr(1))) << url;
  // An upload stores the file and returns its address; the setting changes when that address is
  // saved.
  EXPECT_EQ(Info()["backgroundPicurl"], original_["backgroundPicurl"]);
}

TEST_F(SettingRoutes, ClearDeletesOnlyPicturesInsideTheBackgroundFolder) {
  ApiAnswer png = client_.PostFile("/system/setting/uploadBackground", "file", "bg.png",
                                   "\x89PNG fake", "image/png");
  ASSERT_EQ(png.code(), 200) << png.body;
  const std::string inside = png.json["imgUrl"].get<std::string>();

  const std::string outside_name = UniqueName("outside") + ".png";
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // loop starts.
  std::ofstream(outside_name) << "keep";
  // The third address starts inside the background folder and climbs out again. With an upload
  // path of "x/" it reads /x/background/../../name and means the file in the working directory, so
  // comparing the start of the raw text would not be enough to protect it.
  struct Case {
    std::string address;
    std::string file;
    bool deleted;
  } cases[] = {
      {inside, inside.substr(1), true},
      {"/" + outside_name, outside_name, false},
      {"/" + config::Data().zdsoft.up_files_path + "background/../../" + outside_name, outside_name,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    json body = SampleSave();
    // Clearing works on the stored address, so each case first saves its own.
    body["backgroundPicurl"] = c.address;
    ASSERT_EQ(client_.PostJson("/system/setting/save", body).code(), 200);
    ApiAnswer cleared = client_.PostJson("/system/setting/clearBackground", json::object());
    // The answer is the same whether or not a file was deleted: an address outside the folder is
    // still emptied from the setting, and its file is left alone.
    EXPECT_EQ(cleared.code(), 200) << cleared.body;
    EXPECT_EQ(cleared.msg(), "背景图片已清除");
    EXPECT_EQ(Info()["backgroundPicurl"], "");
    // SampleSave turned isPic on, and clearing removes the address without touching that switch.
    EXPECT_EQ(Info()["isPic"], true);
    EXPECT_EQ(fs::exists(c.file), !c.deleted);
  }
  // The outside file survives the cases by design, so the test removes it itself.
  fs::remove(outside_name);
}

TEST_F(SettingRoutes, RoutesNeedASignIn) {
  // A client that has not signed in sends no valid token.
  ApiClient anonymous;
  EXPECT_EQ(anonymous.Get("/system/setting/info").code(), 401);
  EXPECT_EQ(anonymous.PostJson("/system/setting/save", SampleSave()).code(), 401);
}

// The service on a database of its own, so that the shared settings row is never emptied.
class EmptySettings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto& env = testing_support::TestEnv::Get();
    const std::string main_db = env.servers().mysql_database;
    // The process id keeps test processes that run side by side from sharing or dropping each
    // other's database.
    scratch_ = "settings_scratch_" + std::to_string(getpid());
    std::string sql = "CREATE DATABASE `" + scratch_ + "` CHARACTER SET utf8mb4;";
    // The two log tables are needed because reading the settings also counts their rows. LIKE
    // copies the structure without rows, so both counts are 0.
    for (const char* table : {"baseset", "sys_logininfor", "sys_oper_log"}) {
      sql += std::string("CREATE TABLE `") + scratch_ + "`." + table + " LIKE `" + main_db + "`." +
             table + ";";
    }
    for (const char* host : {"127.0.0.1", "localhost"}) {
      sql += "GRANT ALL PRIVILEGES ON `" + scratch_ + "`.* TO '" + env.servers().mysql_user +
             "'@'" + host + "';";
    }
    auto created = testing_support::RunRootSql(sql);
    // A fatal failure here leaves db_ null; SetUp checks for that, so the tests fail cleanly
    // instead of using a null pointer.
    ASSERT_TRUE(created.ok()) << created.error();
    const auto& c = env.config().mysql;
    // The same server and account as the main configuration, with another database and a small
    // pool.
    dal::GormOptions options{.host = c.host,
                             .port = c.port,
                             .database = scratch_,
                             .username = c.username,
                             .password = c.password,
                             .charset = c.charset,
                             .max_open_conns = 4,
                             .max_idle_conns = 2};
    auto db = dal::Gorm::Open(options);
    ASSERT_TRUE(db.ok()) << db.error();
    // The suite takes over ownership as a raw pointer; TearDownTestSuite deletes it.
    db_ = std::move(*db).release();
  }
  static void TearDownTestSuite() {
    // The connections are closed before the database is dropped. Deleting a null pointer does
    // nothing, so this also works when the setup failed.
    delete db_;
    db_ = nullptr;
    (void)testing_support::RunRootSql("DROP DATABASE IF EXISTS `" + scratch_ + "`");
  }
  void SetUp() override {
    ASSERT_NE(db_, nullptr);
    // The tests share one scratch database, and one of them inserts a row, so the table is emptied
    // before each.
    ASSERT_TRUE(db_->Exec("DELETE FROM baseset", {}).ok());
  }
  int64_t Rows() {
    auto count = dal::SelectInt(*db_, "SELECT COUNT(*) FROM baseset", {});
    // A failed query gives -1, which no expected count equals.
    return count.ok() ? *count : -1;
  }

  static inline std::string scratch_;
  static inline dal::Gorm* db_ = nullptr;
};

TEST_F(EmptySettings, ReadAnswersDefaultsWithoutStoringThem) {
  service::SystemSettingService settings(*db_);
  auto info = settings.GetInfo();
  ASSERT_TRUE(info.ok()) << info.error();
  json data = record::ToJson(*info);
  // The whole object is compared, so a new, removed or renamed field fails here as well as a
  // changed default. The id is 1 although no row exists.
  const json expected = {{"id", 1},
                         {"partnerLeftWidth", 16},
                         {"wldwidLength", 4},
                         {"wldwidIsAdd", false},
                         {"htidAdd", true},
                         {"sfkidAdd", true},
                         {"htbgidAdd", true},
                         {"htwyidAdd", true},
                         {"htspidAdd", true},
                         {"httxAlert", false},
                         {"httxDays", 10},
                         {"lastBackDate", nullptr},
                         {"isAutoBackEveryDay", false},
                         {"isAutoBackEveryWeek", false},
                         {"timeOfEveryDayBackup", ""},
                         {"timeOfEveryWeekBackup", ""},
                         {"weekOfEveryWeekBackup", ""},
                         {"isPic", false},
                         {"backgroundPicurl", ""},
                         {"isNickName", false},
                         {"isReminderLoginfo", true},
                         {"loginfoNumber", 50},
                         {"isReminderOperinfo", true},
                         {"operNumber", 50},
                         {"logininforCount", 0},
                         {"operlogCount", 0}};
  EXPECT_EQ(data, expected);
  // Reading must not insert the defaults; the first save does the insert.
  EXPECT_EQ(Rows(), 0);
}

TEST_F(EmptySettings, ClearOnEmptyTableFailsWithNotFound) {
  service::SystemSettingService settings(*db_);
  // Unlike reading, clearing does not fall back to defaults: it needs a stored row.
  auto cleared = settings.ClearBackgroundImage();
  ASSERT_FALSE(cleared.ok());
  EXPECT_EQ(cleared.error(), "record not found");
}

TEST_F(EmptySettings, FirstSaveInsertsAndNextSaveUpdatesKeepingBackupColumns) {
  service::SystemSettingService settings(*db_);
  dto::SaveRequest request;
  request.partner_left_width = 30;
  request.oper_number = 5;
  ASSERT_TRUE(settings.Save(request).ok());
  EXPECT_EQ(Rows(), 1);
  // A save request does not carry the backup columns, so they are set directly in the table to
  // give the next save something it could overwrite.
  ASSERT_TRUE(db_->Exec("UPDATE baseset SET is_auto_back_every_day = 1, "
                        "time_of_every_day_backup = '02:30'",
                        {})
                  .ok());
  // The same request is sent again with one change: the width goes from 30 to 40 while oper_number
  // stays 5. One row afterwards shows an update, not a second insert.
  request.partner_left_width = 40;
  ASSERT_TRUE(settings.Save(request).ok());
  EXPECT_EQ(Rows(), 1);
  model::BaseSet row = model::GetBaseSetOrEmpty(*db_);
  EXPECT_EQ(row.partner_left_width, 40);
  EXPECT_EQ(row.oper_number, 5);
  EXPECT_TRUE(row.is_auto_back_every_day);
  EXPECT_EQ(row.time_of_every_day_backup, "02:30");
  // Nothing set a backup date, and the two saves left it NULL instead of writing a zero time.
  EXPECT_FALSE(row.last_back_date.has_value());
}

}  // namespace
