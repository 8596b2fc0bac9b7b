// The common endpoints over real HTTP: stored-file existence, download and deletion with their
// path rule and the backup permission, the permission probe, the location and the help document.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/config.h"
#include "framework/http/static_files.h"
#include "support/api_test_support.h"
#include "support/process_support.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
using http::PercentEncode;
using nlohmann::json;
using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::CreateRole;
using testing_support::CreateUser;
using testing_support::MenuIdByPerms;
using testing_support::UniqueName;
using testing_support::WriteFile;

// Shared by all the users this suite creates, so a test can sign in knowing just the generated
// name.
constexpr const char* kPassword = "common-test-pass";

// The server resolves stored paths against its working folder with the usual settings
// "upFiles/" and "tempPic/", so the suite works in the test environment's own folder.
class CommonRoutes : public testing_support::AdminSuite {
 protected:
  // This hides the function of the same name in AdminSuite, and GoogleTest calls just the one it
  // finds on the fixture, so the base version has to be called by hand. It runs once, before the
  // suite's first test.
  static void SetUpTestSuite() {
    testing_support::ApiServer::Get();
    // The working folder belongs to the whole process. After this, relative paths in the tests,
    // such as "upFiles/avatar/a.png", name the same files as the paths the server resolves. The
    // change is not undone when the suite ends.
    fs::current_path(testing_support::TestEnv::Get().temp_dir());
    // Taken as a copy, altered in two fields and put back whole, so the other settings keep their
    // values.
    config::Config settings = config::Data();
    settings.zdsoft.up_files_path = "upFiles/";
    settings.zdsoft.temp_pic_path = "tempPic/";
    config::SetData(settings);

    AdminSuite::SetUpTestSuite();
    // Created without any role, so whatever this user may do needs the sign-in alone.
    plain_name_ = UniqueName("common_plain_");
    CreateUser(plain_name_, kPassword);
    plain_ = new ApiClient();
    ASSERT_FALSE(plain_->Login(plain_name_, kPassword).empty());
  }
  static void TearDownTestSuite() {
    AdminSuite::TearDownTestSuite();
    delete plain_;
    // Nulled so that a repeated run of the suite in one process starts without a stale pointer.
    plain_ = nullptr;
  }

  // Runs before each test and writes the files afresh, because several tests delete them. No test
  // depends on what an earlier one left behind.
  void SetUp() override {
    // Appending is right because each test gets a new fixture object, whose string starts empty.
    // The result is 200 bytes of repeating alphabet: index 25 is 'z' and index 26 is 'a' again, so
    // a slice shows where it was cut.
    for (int i = 0; i < 200; ++i) backup_content_ += static_cast<char>('a' + i % 26);
    backup_name_ = "2024-03-05_" + std::to_string(::getpid()) + ".sql";
    WriteFile(fs::path("upFiles/backup") / backup_name_, backup_content_);
    WriteFile("upFiles/avatar/a.png", "png");
    WriteFile("upFiles/Contract/c.pdf", "pdf");
    WriteFile("tempPic/t.jpg", "jpg");
  }

  // The filename is percent-encoded so that backslashes, "..", "//" and even a line break reach
  // the route as one unaltered query value. The client is a parameter so that the same request can
  // be sent by users with different rights.
  static ApiAnswer Call(ApiClient& client, const std::string& method, const std::string& route,
                        const std::string& filename, const httplib::Headers& headers = {}) {
    return client.Send(method, route + "?filename=" + PercentEncode(filename), "", "", headers);
  }
  static ApiAnswer Exists(const std::string& filename) {
    return Call(*admin_, "GET", "/common/fileExit", filename);
  }

  std::string BackupPath() const { return "/upFiles/backup/" + backup_name_; }

  // Static because the static suite setup fills it: one sign-in serves all the tests.
  static ApiClient* plain_;
  static std::string plain_name_;
  std::string backup_name_;
  std::string backup_content_;
};

ApiClient* CommonRoutes::plain_ = nullptr;
std::string CommonRoutes::plain_name_;

TEST_F(CommonRoutes, FileExitAnswersDirectlyForFilesAndFolders) {
  struct Case {
    const char* filename;
    bool exists;
  };
  // "upFiles/x/../avatar/a.png" counts as existing although setup creates no folder x, so ".."
  // must be folded in the text before the disk is asked. A bare folder counts as existing here,
  // while download and deletion turn it down.
  const Case cases[] = {
      {"/upFiles/avatar/a.png", true},
      {"upFiles/avatar/a.png", true},
      {"\\upFiles\\avatar\\a.png", true},
      {"upFiles/x/../avatar/a.png", true},
      {"upFiles", true},
      {"tempPic/t.jpg", true},
      {"/upFiles/avatar/none.png", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filename);
    ApiAnswer answer = Exists(c.filename);
    // The whole body is compared as text, which also fixes the order of the keys and the lack of
    // spaces.
    EXPECT_EQ(answer.body, std::string("{\"code\":200,\"data\":") + (c.exists ? "true" : "false") +
                               ",\"msg\":\"success\"}");
  }
  // The backup test needs no permission.
  EXPECT_EQ(Call(*plain_, "GET", "/common/fileExit", BackupPath()).json["data"], true);
}

TEST_F(CommonRoutes, PathsOutsideTheTwoFoldersAreRefused) {
  // Each entry breaks the rule in its own way. "upFiles/../../etc/passwd" starts in the right
  // folder but folds to "../etc/passwd"; "upfiles" differs just in letter case; the last one ends
  // in a line break. A leading slash alone is no reason for refusal, since "/upFiles/avatar/a.png"
  // is accepted elsewhere.
  const char* refused[] = {"../upFiles/avatar/a.png",
                           "upFiles/../../etc/passwd",
                           "/etc/passwd",
                           "C:\\upFiles\\avatar\\a.png",
                           "c:upFiles/avatar/a.png",
                           "\\\\host\\share\\upFiles\\a.png",
                           "other/a.png",
                           "upfiles/avatar/a.png",
                           "upFiles/avatar/a.png\n"};
  // All three routes go through the same list, so the path rule cannot drift apart between them.
  for (const char* route : {"/common/fileExit", "/common/download", "/common/fileDelete"}) {
    std::string method = std::string(route) == "/common/fileDelete" ? "DELETE" : "GET";
    for (const char* filename : refused) {
      SCOPED_TRACE(std::string(route) + " " + filename);
      ApiAnswer answer = Call(*admin_, method, route, filename);
      EXPECT_EQ(answer.code(), 500) << answer.body;
      EXPECT_EQ(answer.msg(), "非法文件路径");
      // Without "data", a client cannot mistake the refusal for the answer "does not exist".
      EXPECT_FALSE(answer.json.contains("data"));
    }
    ApiAnswer empty = admin_->Send(method, route, "", "");
    EXPECT_EQ(empty.msg(), "文件名不能为空");
    // The parameter name is case-sensitive: "fileName" counts as no name at all.
    ApiAnswer other_case =
        admin_->Send(method, std::string(route) + "?fileName=upFiles/avatar/a.png", "", "");
    EXPECT_EQ(other_case.msg(), "文件名不能为空");
  }
  // The DELETE requests above included spellings that end in this file's name, and none may have
  // removed it.
  EXPECT_TRUE(fs::exists("upFiles/avatar/a.png"));
}

TEST_F(CommonRoutes, DownloadSendsTheFileAsAnAttachmentWithRangesAndValidators) {
  ApiAnswer whole = Call(*admin_, "GET", "/common/download", BackupPath());
  ASSERT_EQ(whole.status, 200);
  EXPECT_EQ(whole.body, backup_content_);
  EXPECT_EQ(whole.headers.find("Content-Type")->second, "application/octet-stream");
  EXPECT_EQ(whole.headers.find("Content-Disposition")->second,
            "attachment; filename=" + backup_name_);
  EXPECT_EQ(whole.headers.find("Content-Transfer-Encoding")->second, "binary");
  // Fatal, because the value is read through this iterator further down.
  ASSERT_NE(whole.headers.find("Last-Modified"), whole.headers.end());

  // Both ends of a byte range are inclusive, so 10-19 is ten bytes, "klmnopqrst", the same as
  // substr(10, 10).
  ApiAnswer part =
      Call(*admin_, "GET", "/common/download", BackupPath(), {{"Range", "bytes=10-19"}});
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.body, backup_content_.substr(10, 10));

  // Sends the server's own Last-Modified value back. The file has not changed since, so the answer
  // is 304 without a body.
  ApiAnswer unchanged = Call(*admin_, "GET", "/common/download", BackupPath(),
                             {{"If-Modified-Since", whole.headers.find("Last-Modified")->second}});
  EXPECT_EQ(unchanged.status, 304);
  EXPECT_TRUE(unchanged.body.empty());

  ApiAnswer backslashes = Call(*admin_, "GET", "/common/download", "tempPic\\t.jpg");
  EXPECT_EQ(backslashes.body, "jpg");
}

TEST_F(CommonRoutes, BackupFilesNeedTheBackupPermission) {
  for (const char* method : {"GET", "DELETE"}) {
    SCOPED_TRACE(method);
    std::string route = std::string(method) == "GET" ? "/common/download" : "/common/fileDelete";
    ApiAnswer answer = Call(*plain_, method, route, BackupPath());
    testing_support::ExpectPermissionRefused(answer);
    // Other spellings of the same folder are the same folder.
    ApiAnswer spelled = Call(*plain_, method, route, "upFiles\\.\\backup//" + backup_name_);
    // The spelling folds to upFiles/backup/<name>. A permission check on the raw text would miss
    // it, so the check has to see the folded path.
    EXPECT_EQ(spelled.code(), 601) << spelled.body;
  }
  // The refused DELETE must leave the file in place, and the permission holder below still has to
  // download it.
  EXPECT_TRUE(fs::exists(fs::path("upFiles/backup") / backup_name_));
  // Ordinary uploads need only the sign-in.
  EXPECT_EQ(Call(*plain_, "GET", "/common/download", "upFiles/avatar/a.png").body, "png");

  std::string holder_name = UniqueName("common_backup_");
  // One menu in one role is all this user has, so the success below is due to that permission
  // alone.
  int64_t role =
      CreateRole(UniqueName("common_backup_role_"), {MenuIdByPerms("database:databackup:view")});
  CreateUser(holder_name, kPassword, {role});
  ApiClient holder;
  ASSERT_FALSE(holder.Login(holder_name, kPassword).empty());
  EXPECT_EQ(Call(holder, "GET", "/common/download", BackupPath()).body, backup_content_);
  // Comes after the download because it removes the file. The same permission covers both actions.
  ApiAnswer deleted = Call(holder, "DELETE", "/common/fileDelete", BackupPath());
  EXPECT_EQ(deleted.body, "{\"code\":200,\"data\":true,\"msg\":\"文件删除成功\"}");
  EXPECT_FALSE(fs::exists(fs::path("upFiles/backup") / backup_name_));
}

TEST_F(CommonRoutes, DownloadAndDeleteWantARegularFile) {
  // Sent as admin, so that the missing backup file is answered as missing and not as a lack of
  // permission.
  for (const char* filename : {"upFiles", "upFiles/avatar", "upFiles/backup/none.sql"}) {
    SCOPED_TRACE(filename);
    EXPECT_EQ(Call(*admin_, "GET", "/common/download", filename).msg(), "文件不存在");
    EXPECT_EQ(Call(*admin_, "DELETE", "/common/fileDelete", filename).msg(), "文件不存在");
  }
  EXPECT_TRUE(fs::is_directory("upFiles/avatar"));
}

TEST_F(CommonRoutes, DeleteRemovesUploadsButNeverContractAttachments) {
  ApiAnswer deleted = Call(*plain_, "DELETE", "/common/fileDelete", "/upFiles/avatar/a.png");
  EXPECT_EQ(deleted.body, "{\"code\":200,\"data\":true,\"msg\":\"文件删除成功\"}");
  EXPECT_FALSE(fs::exists("upFiles/avatar/a.png"));

  // Even the admin is refused, and so is the detour through x, which folds to
  // upFiles/Contract/c.pdf. The message is the one given for paths outside the two folders.
  for (const char* filename : {"/upFiles/Contract/c.pdf", "upFiles/x/../Contract/c.pdf"}) {
    SCOPED_TRACE(filename);
    ApiAnswer refused = Call(*admin_, "DELETE", "/common/fileDelete", filename);
    EXPECT_EQ(refused.code(), 500);
    EXPECT_EQ(refused.msg(), "非法文件路径");
  }
  EXPECT_TRUE(fs::exists("upFiles/Contract/c.pdf"));
}

// As text the path lies inside upFiles, so folding ".." would not reveal where it leads. The
// refusal depends on following the link to its real target.
TEST_F(CommonRoutes, LinksLeadingOutOfTheFoldersAreRefused) {
  fs::path outside = fs::path(testing_support::TestEnv::Get().temp_dir()) / "outside";
  WriteFile(outside / "secret.txt", "secret");
  std::error_code ignored;
  // Clears a link left by an interrupted run, since creating it again would throw. Removing a
  // symbolic link takes away the link and not its target, and the error_code form does not throw.
  fs::remove("upFiles/escape", ignored);
  fs::create_directory_symlink(outside, "upFiles/escape");
  ApiAnswer answer = Call(*admin_, "GET", "/common/download", "upFiles/escape/secret.txt");
  EXPECT_EQ(answer.msg(), "非法文件路径") << answer.body;
  EXPECT_EQ(Call(*admin_, "DELETE", "/common/fileDelete", "upFiles/escape/secret.txt").msg(),
            "非法文件路径");
  EXPECT_TRUE(fs::exists(outside / "secret.txt"));
  fs::remove("upFiles/escape", ignored);
}

TEST_F(CommonRoutes, PermissionProbeFollowsEnabledRolesAndMenus) {
  // The spelling has to match the stored menu permission, because MenuIdByPerms looks the menu up
  // by this text.
  std::string perm = "system:annountcement:add";
  int64_t menu = MenuIdByPerms(perm);
  std::string holder_name = UniqueName("common_probe_");
  std::string disabled_name = UniqueName("common_probe_off_");
  CreateUser(holder_name, kPassword, {CreateRole(UniqueName("common_probe_role_"), {menu})});
  // Same menu as the holder; the extra "1" on the role is the difference that turns the answer to
  // false.
  CreateUser(disabled_name, kPassword,
             {CreateRole(UniqueName("common_probe_off_role_"), {menu}, "1")});
  ApiClient holder, disabled;
  ASSERT_FALSE(holder.Login(holder_name, kPassword).empty());
  ASSERT_FALSE(disabled.Login(disabled_name, kPassword).empty());

  struct Case {
    ApiClient* client;
    std::string query;
    bool held;
  };
  // The admin holds even a permission that no menu carries. For others, asking for the wildcard
  // "*:*:*" is not answered true just because some permission is held.
  const Case cases[] = {
      {admin_, "roleStr=no:such:perm", true},
      {&holder, "roleStr=" + perm, true},
      {&holder, "perm=" + perm, true},
      {&holder, "roleStr=system:annountcement:remove&perm=" + perm, false},  // roleStr wins
      {&holder, "roleStr=*:*:*", false},
      {&disabled, "roleStr=" + perm, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    ApiAnswer answer = c.client->Get("/common/getMenuRoleByUserId?" + c.query);
    EXPECT_EQ(answer.body, std::string("{\"code\":200,\"data\":") + (c.held ? "true" : "false") +
                               ",\"msg\":\"success\"}");
  }
  // Both parameters are present but empty, which is an error and not a plain "false".
  ApiAnswer empty = holder.Get("/common/getMenuRoleByUserId?roleStr=&perm=");
  EXPECT_EQ(empty.code(), 500);
  EXPECT_EQ(empty.msg(), "权限字符串不能为空");
}

TEST_F(CommonRoutes, LocationOfLoopbackAddresses) {
  // Without an ip parameter the caller's own address is used, and the test connects over loopback,
  // so both queries must give 127.0.0.1.
  for (const char* query : {"?ip=127.0.0.1", ""}) {
    SCOPED_TRACE(query);
    ApiAnswer answer = admin_->Get(std::string("/common/getLocationInfo") + query,
                                   {{"User-Agent",
                                     "Mozilla/5.0 (Windows NT 10.0; Win64; x64) "
                                     "AppleWebKit/537.36 Chrome/120.0 Safari/537.36"}});
    ASSERT_EQ(answer.code(), 200) << answer.body;
    EXPECT_EQ(answer.msg(), "success");
    // ordered_json keeps the keys as they were sent. Plain json sorts them, and as the expected
    // order is alphabetical, it would hide a wrong order.
    nlohmann::ordered_json data = nlohmann::ordered_json::parse(answer.body)["data"];
    std::vector<std::string> keys;
    for (auto& [key, value] : data.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"addr", "browser", "city", "ip", "os", "pro"}));
    EXPECT_EQ(data["ip"], "127.0.0.1");
  }
}

// Holds as long as no help.pdf lies where the route looks for it.
TEST_F(CommonRoutes, HelpDocumentMustLieBesideTheProgram) {
  ApiAnswer answer = admin_->Get("/common/openHelpPdf");
  EXPECT_EQ(answer.code(), 500);
  EXPECT_EQ(answer.msg(), "帮助文件不存在：help.pdf");
}

TEST_F(CommonRoutes, EveryRouteNeedsASignIn) {
  // Never signs in. The requests carry their parameters, so the missing sign-in is what decides
  // the answer.
  ApiClient anonymous;
  for (const char* path : {"/common/fileExit?filename=upFiles", "/common/download?filename=upFiles",
                           "/common/getMenuRoleByUserId?roleStr=x", "/common/getLocationInfo",
                           "/common/openHelpPdf"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(anonymous.Get(path).code(), 401);
  }
  EXPECT_EQ(anonymous.Delete("/common/fileDelete?filename=upFiles/avatar/a.png").code(), 401);
}

}  // namespace
