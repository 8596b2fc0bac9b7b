// Passwords, the own profile and the avatars over real HTTP: uploads, the renaming of avatar
// files by user name (never outside the avatar folder, never over another file), resets and
// changes of passwords.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/config.h"
#include "framework/dal/gorm.h"
#include "framework/record/record.h"
#include "support/api_test_support.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::CountRows;
using testing_support::CreateRole;
using testing_support::CreateUser;
using testing_support::OperLogRows;
using testing_support::UniqueName;
using testing_support::UserIdByName;

constexpr const char* kPassword = "profile-test-pass";
// The same folder twice: as a path relative to the working directory, for looking at the disk, and
// below as the start of the URLs that the server answers and stores. FileOf cuts the prefix off by
// its length without comparing it, so it needs a URL that begins with it.
constexpr const char* kAvatarFolder = "upFiles/avatar/";
constexpr const char* kAvatarPrefix = "/upFiles/avatar/";
// The PNG signature with its length of 8 given, followed by filler. It is not a complete image;
// the uploads below are accepted all the same.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "avatar bytes";

struct StoredUser {
  std::string user_name;
  std::string nick_name;
  std::string email;
  std::string phonenumber;
  std::string sex;
  std::string status;
  std::string avatar;
  std::string password;
  std::string update_by;
};
BOOST_DESCRIBE_STRUCT(StoredUser, (),
                      (user_name, nick_name, email, phonenumber, sex, status, avatar, password,
                       update_by))

StoredUser Stored(int64_t id) {
  // A missing row and a failed query both give empty fields, so only a comparison with a non-empty
  // value proves that the row was read.
  auto row = dal::SelectOne<StoredUser>(
      *dal::GormDb(),
      "SELECT user_name, nick_name, email, phonenumber, sex, status, avatar, password, "
      "update_by FROM sys_user WHERE user_id = ?",
      dal::MakeArgs(id));
  return row.ok() ? *row : StoredUser{};
}

// Writes the column directly, past the routes and their renaming, to plant a value that an upload
// would not produce.
void SetAvatar(int64_t id, const std::string& avatar) {
  ASSERT_TRUE(
      dal::GormDb()
          ->Exec("UPDATE sys_user SET avatar = ? WHERE user_id = ?", dal::MakeArgs(avatar, id))
          .ok());
}

std::string ReadFile(const fs::path& path) {
  // A file that cannot be opened reads as an empty string, so a comparison with kPng also proves
  // that the file exists.
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary: it is flushed and closed at the end of this statement, so the
  // server sees the whole file in the next request. Existing content is replaced.
  std::ofstream(path, std::ios::binary) << content;
}

// The file name of an avatar URL below the avatar prefix.
std::string FileOf(const std::string& url) { return url.substr(std::string(kAvatarPrefix).size()); }

// Most tests follow one path: UploadAvatar stores a time-stamped file that belongs to nobody, then
// CreateThroughRoute or an edit hands its URL to a user, and the server renames the file for that
// user. The result is checked in two places, the avatar column through Stored and the file on the
// disk.
class ProfileRoutes : public testing_support::AdminSuite {
 protected:
  // Hides the base's set-up of the same name, so it has to call it, or admin_ would not be made
  // ready. The upload folder is chosen before that, as the tests look for the stored files below
  // kAvatarFolder themselves.
  static void SetUpTestSuite() {
    testing_support::UseProductionUploadFolder();
    AdminSuite::SetUpTestSuite();
  }

  // Uploads a PNG through the administrator's avatar route and gives its imgUrl.
  static std::string UploadAvatar() {
    ApiAnswer answer =
        admin_->PostFile("/system/user/userAvatar", "avatarfile", "face.png", kPng, "image/png");
    // ASSERT cannot be used in a function that returns a value, so a failed upload is recorded and
    // the test goes on with whatever imgUrl there is.
    EXPECT_EQ(answer.code(), 200) << answer.body;
    return answer.json.value("imgUrl", "");
  }

  // Gives the answer back unchecked, so that the caller decides which code it expects.
  static ApiAnswer CreateThroughRoute(const std::string& name, const std::string& avatar) {
    return admin_->PostJson(
        "/system/user",
        {{"userName", name}, {"nickName", "n"}, {"password", kPassword}, {"avatar", avatar}});
  }
};

TEST_F(ProfileRoutes, AdminAvatarUploadStoresATimeStampedFileOnly) {
  // The administrator's upload only stores a file and binds it to no user. The number of users
  // with an avatar must therefore be the same afterwards.
  const int64_t users_before = CountRows("SELECT COUNT(*) FROM sys_user WHERE avatar <> ''", {});
  std::string url = UploadAvatar();
  // Fourteen digits, with an optional number after an underscore: 20000101000000.png and
  // 20000101000000_1.png would both match.
  EXPECT_TRUE(std::regex_match(url, std::regex(R"(/upFiles/avatar/\d{14}(_\d+)?\.png)"))) << url;
  EXPECT_EQ(ReadFile(kAvatarFolder + FileOf(url)), kPng);
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM sys_user WHERE avatar <> ''", {}), users_before);
  // The static folder serves the file under the answered address.
  ApiAnswer served = admin_->Get(url);
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.body, kPng);

  struct Case {
    const char* field;
    const char* file_name;
    std::string content;
    const char* type;
    const char* msg;
  };
  // Suffix and declared type must fit each other: .png with image/jpeg is refused, although .png
  // with image/png passes above. The other cases are a type that is not accepted, a name without a
  // suffix, an empty file and a wrong field name.
  const Case refusals[] = {
      {"avatarfile", "face.gif", kPng, "image/gif", "文件格式不合法"},
      {"avatarfile", "face.png", kPng, "image/jpeg", "文件格式不合法"},
      {"avatarfile", "face", kPng, "image/png", "文件缺少后缀"},
      {"avatarfile", "face.png", "", "image/png", "上传文件数据不全，无法保存"},
      {"file", "face.png", kPng, "image/png", "http: no such file"},
  };
  // Both upload routes must refuse alike, which makes ten requests.
  for (const char* path : {"/system/user/userAvatar", "/system/user/profile/avatar"}) {
    for (const Case& c : refusals) {
      SCOPED_TRACE(std::string(path) + " " + c.file_name + " " + c.type);
      ApiAnswer answer = admin_->PostFile(path, c.field, c.file_name, c.content, c.type);
      EXPECT_EQ(answer.code(), 500);
      EXPECT_EQ(answer.msg(), c.msg);
    }
  }
}

TEST_F(ProfileRoutes, CreateAndEditGiveTheAvatarFileTheUserName) {
  const std::string name = UniqueName("prof_claim_");
  const std::string url = UploadAvatar();
  ASSERT_EQ(CreateThroughRoute(name, url).code(), 200);
  const int64_t id = UserIdByName(name);
  // The user name goes in front of the upload's own name: for a user u, 20000101000000.png becomes
  // u_20000101000000.png.
  const std::string claimed = kAvatarPrefix + name + "_" + FileOf(url);
  EXPECT_EQ(Stored(id).avatar, claimed);
  // The file is moved, not copied, so nothing stays under the old name.
  EXPECT_FALSE(fs::exists(kAvatarFolder + FileOf(url)));
  EXPECT_EQ(ReadFile(kAvatarFolder + FileOf(claimed)), kPng);

  json form = {{"userId", id}, {"userName", name}, {"nickName", "n"}, {"status", "0"}};
  // An avatar already named for the user stays; an empty one keeps the stored avatar.
  for (const std::string& avatar : {claimed, std::string()}) {
    // With the claimed URL sent back, a second renaming would put the name in front twice. With an
    // empty one, a plain update would lose the avatar.
    form["avatar"] = avatar;
    ASSERT_EQ(admin_->PutJson("/system/user", form).code(), 200);
    EXPECT_EQ(Stored(id).avatar, claimed);
    EXPECT_TRUE(fs::exists(kAvatarFolder + FileOf(claimed)));
  }

  // An avatar whose file is missing is stored as received; a later upload on the edit form is
  // claimed.
  const std::string other = UniqueName("prof_missing_");
  // The stamp lies in the past, so no upload of this run gets the same name and the file is really
  // missing. The user is created all the same.
  const std::string missing = std::string(kAvatarPrefix) + "20000101000000.png";
  ASSERT_EQ(CreateThroughRoute(other, missing).code(), 200);
  const int64_t other_id = UserIdByName(other);
  EXPECT_EQ(Stored(other_id).avatar, missing);
  const std::string upload = UploadAvatar();
  ASSERT_EQ(
      admin_
          ->PutJson(
              "/system/user",
              {{"userId", other_id}, {"userName", other}, {"status", "0"}, {"avatar", upload}})
          .code(),
      200);
  EXPECT_EQ(Stored(other_id).avatar, kAvatarPrefix + other + "_" + FileOf(upload));
}

TEST_F(ProfileRoutes, UserNamesThatNamePathsNeverTakePartInAFileName) {
  const std::string tail = UniqueName("prof_path_");
  // Two names with a slash, one with a backslash and one with two dots between letters. Even the
  // last, which has no separator, is kept out of file names.
  for (const std::string& name : {"../" + tail, "sub/" + tail, tail + "\\x", tail + "..y"}) {
    SCOPED_TRACE(name);
    const std::string url = UploadAvatar();
    ASSERT_EQ(CreateThroughRoute(name, url).code(), 200);
    // The user itself is accepted; only the renaming is left out, so the column and the file keep
    // the upload's name.
    EXPECT_EQ(Stored(UserIdByName(name)).avatar, url);
    EXPECT_EQ(ReadFile(kAvatarFolder + FileOf(url)), kPng);
    // Where the first name would have led: upFiles/avatar/../ followed by the tail is a file
    // directly in upFiles.
    EXPECT_FALSE(fs::exists(fs::path("upFiles") / (tail + "_" + FileOf(url))));
  }

  // The own avatar upload of such a user keeps the upload's own name.
  const std::string name = "../" + UniqueName("prof_self_");
  const int64_t id = CreateUser(name, kPassword);
  ApiClient self;
  ASSERT_FALSE(self.Login(name, kPassword).empty());
  ApiAnswer uploaded =
      self.PostFile("/system/user/profile/avatar", "avatarfile", "me.png", kPng, "image/png");
  ASSERT_EQ(uploaded.code(), 200) << uploaded.body;
  const std::string url = uploaded.json["imgUrl"];
  EXPECT_TRUE(std::regex_match(url, std::regex(R"(/upFiles/avatar/\d{14}(_\d+)?\.png)"))) << url;
  // Unlike the administrator's upload, the own one writes the user's avatar column at once.
  EXPECT_EQ(Stored(id).avatar, url);
  EXPECT_EQ(ReadFile(kAvatarFolder + FileOf(url)), kPng);
}

TEST_F(ProfileRoutes, ARenameNeverReplacesAnExistingFile) {
  const std::string name = UniqueName("prof_taken_");
  const std::string url = UploadAvatar();
  // Exactly the name that the claim would take. A plain rename on POSIX replaces an existing
  // target without an error, so the content is compared below and not just the existence.
  const fs::path occupied = kAvatarFolder + name + "_" + FileOf(url);
  WriteFile(occupied, "someone else's");
  ASSERT_EQ(CreateThroughRoute(name, url).code(), 200);
  // With the target taken, the user is still created and keeps the upload under its first name.
  EXPECT_EQ(Stored(UserIdByName(name)).avatar, url);
  EXPECT_EQ(ReadFile(occupied), "someone else's");
  EXPECT_EQ(ReadFile(kAvatarFolder + FileOf(url)), kPng);
}

TEST_F(ProfileRoutes, RemovalDeletesOnlyAvatarFilesOfTheAvatarFolder) {
  const std::string inside = UniqueName("prof_rm_in_");
  ASSERT_EQ(CreateThroughRoute(inside, UploadAvatar()).code(), 200);
  const int64_t inside_id = UserIdByName(inside);
  const std::string inside_file = kAvatarFolder + FileOf(Stored(inside_id).avatar);
  ASSERT_TRUE(fs::exists(inside_file));

  const std::string outside = UniqueName("prof_rm_out_");
  const int64_t outside_id = CreateUser(outside, kPassword);
  const fs::path outside_file = fs::path("upFiles") / (outside + ".png");
  WriteFile(outside_file, kPng);
  // The value begins with the avatar prefix but resolves to a file in upFiles, so a check of the
  // prefix alone would let the removal delete it.
  SetAvatar(outside_id, std::string(kAvatarPrefix) + "../" + outside + ".png");

  // Both users go in one request, so the avatar that must be left alone may stop neither the
  // removal nor the deletion of the other file.
  ApiAnswer removed = admin_->Delete("/system/user/" + std::to_string(inside_id) + "," +
                                     std::to_string(outside_id));
  ASSERT_EQ(removed.code(), 200) << removed.body;
  EXPECT_FALSE(fs::exists(inside_file));
  EXPECT_TRUE(fs::exists(outside_file));
}

TEST_F(ProfileRoutes, OwnAvatarUploadIsNamedForTheUser) {
  const std::string name = UniqueName("prof_own_");
  const int64_t id = CreateUser(name, kPassword);
  ApiClient self;
  ASSERT_FALSE(self.Login(name, kPassword).empty());
  // The bytes are those of kPng under a .jpg name: the upload goes by suffix and declared type,
  // not by the content.
  ApiAnswer uploaded =
      self.PostFile("/system/user/profile/avatar", "avatarfile", "me.jpg", kPng, "image/jpeg");
  ASSERT_EQ(uploaded.code(), 200) << uploaded.body;
  const std::string url = uploaded.json["imgUrl"];
  // The name stands in the pattern unescaped, so it must hold no characters with a meaning in a
  // regex.
  EXPECT_TRUE(
      std::regex_match(url, std::regex("/upFiles/avatar/" + name + R"(_\d{14}(_\d+)?\.jpg)")))
      << url;
  EXPECT_EQ(Stored(id).avatar, url);
  EXPECT_EQ(Stored(id).user_name, name);
  EXPECT_EQ(ReadFile(kAvatarFolder + FileOf(url)), kPng);
}

TEST_F(ProfileRoutes, ClearingAnAvatarEmptiesTheColumnAndKeepsTheFile) {
  const std::string name = UniqueName("prof_clear_");
  ASSERT_EQ(CreateThroughRoute(name, UploadAvatar()).code(), 200);
  const int64_t id = UserIdByName(name);
  // Read before the clearing, because afterwards the column no longer tells which file it was.
  const std::string file = kAvatarFolder + FileOf(Stored(id).avatar);

  ApiAnswer cleared = admin_->PutJson("/system/user/deleteUserAvatar", {{"userId", id}});
  ASSERT_EQ(cleared.code(), 200) << cleared.body;
  EXPECT_EQ(Stored(id).avatar, "");
  EXPECT_TRUE(fs::exists(file));

  // Clearing the avatar of an unknown user counts as done. A body without userId is a failure, and
  // its message names the field.
  EXPECT_EQ(admin_->PutJson("/system/user/deleteUserAvatar", {{"userId", 987654321}}).code(), 200);
  ApiAnswer unbound = admin_->PutJson("/system/user/deleteUserAvatar", json::object());
  EXPECT_EQ(unbound.code(), 500);
  EXPECT_NE(unbound.msg().find("UserId"), std::string::npos) << unbound.msg();
}

TEST_F(ProfileRoutes, ResetPwdSetsTheNewPassword) {
  const std::string name = UniqueName("prof_reset_");
  const int64_t id = CreateUser(name, kPassword);
  ApiAnswer reset =
      admin_->PutJson("/system/user/resetPwd", {{"userId", id}, {"password", "after-reset"}});
  ASSERT_EQ(reset.code(), 200) << reset.body;
  EXPECT_EQ(Stored(id).update_by, "admin");
  // The title holds the unique name, so exactly one row can be expected without a count taken
  // before. Both halves are the same name here, so their order is not tested.
  EXPECT_EQ(OperLogRows("重置用户[" + name + "_" + name + "]的密码"), 1);
  ApiClient self;
  // Login gives an empty token when the sign-in is refused, so this shows that the old password
  // has ended.
  EXPECT_TRUE(self.Login(name, kPassword).empty());
  EXPECT_FALSE(self.Login(name, "after-reset").empty());

  EXPECT_EQ(admin_->PutJson("/system/user/resetPwd", {{"userId", 987654321}}).msg(), "用户不存在");
  // A password of 80 characters is refused, and the sign-in after it shows that the refused reset
  // left the former password in force.
  ApiAnswer too_long = admin_->PutJson("/system/user/resetPwd",
                                       {{"userId", id}, {"password", std::string(80, 'x')}});
  EXPECT_EQ(too_long.code(), 500);
  EXPECT_FALSE(self.Login(name, "after-reset").empty());
}

TEST_F(ProfileRoutes, BatchResetIsAllOrNothing) {
  const std::string a = UniqueName("prof_batch_a_");
  const std::string b = UniqueName("prof_batch_b_");
  const int64_t id_a = CreateUser(a, kPassword);
  const int64_t id_b = CreateUser(b, kPassword);
  const std::string hash_a = Stored(id_a).password;

  // The existing user comes first, so a reset that wrote user by user would already have changed
  // it when the unknown id fails.
  ApiAnswer failed = admin_->PutJson("/system/user/resetPwdBatchByIds",
                                     {{"ids", {id_a, 987654321}}, {"password", "batch"}});
  EXPECT_EQ(failed.code(), 500);
  EXPECT_EQ(failed.msg(), "record not found");
  // The stored hash itself must be the same, so even a rewrite of the old password would show.
  EXPECT_EQ(Stored(id_a).password, hash_a);

  ApiAnswer done = admin_->PutJson("/system/user/resetPwdBatchByIds",
                                   {{"ids", {id_b, id_a}}, {"password", "batch"}});
  ASSERT_EQ(done.code(), 200) << done.body;
  // The names stand in the order of the ids in the request, b before a.
  EXPECT_EQ(OperLogRows("批量重置用户账号[" + b + ", " + a + "]的密码"), 1);
  ApiClient self;
  EXPECT_FALSE(self.Login(a, "batch").empty());
  EXPECT_FALSE(self.Login(b, "batch").empty());

  // Without names the title is not unique, so the count is compared with the one before. An empty
  // list is a success and is still logged.
  const int64_t empty_logs = OperLogRows("批量重置用户账号[]的密码");
  ApiAnswer none = admin_->PutJson("/system/user/resetPwdBatchByIds",
                                   {{"ids", json::array()}, {"password", "x"}});
  EXPECT_EQ(none.code(), 200);
  EXPECT_EQ(OperLogRows("批量重置用户账号[]的密码"), empty_logs + 1);
}

TEST_F(ProfileRoutes, PasswordChangesNeedTheOldPassword) {
  const std::string name = UniqueName("prof_change_");
  const int64_t id = CreateUser(name, kPassword);
  const std::string ids = std::to_string(id);

  // The administrator's route, with query keys as the client sends them, or a JSON body.
  ApiAnswer wrong = admin_->Send(
      "PUT", "/system/user/editUserPwdById?userId=" + ids + "&oldPassword=bad&newPassword=n1", "",
      "");
  // The refusal changes nothing: the next request still gives kPassword as the old password.
  EXPECT_EQ(wrong.msg(), "旧密码输入错误");
  ApiAnswer by_query = admin_->Send("PUT",
                                    "/system/user/editUserPwdById?userId=" + ids +
                                        "&oldPassword=" + kPassword + "&newPassword=n1",
                                    "", "");
  ASSERT_EQ(by_query.code(), 200) << by_query.body;
  // One row after one refused and one successful change, so the refused one left no row under this
  // title.
  EXPECT_EQ(OperLogRows("修改用户[" + name + "_" + name + "]的密码"), 1);
  // The passwords form a chain, from n1 to n4. Each change gives the one before as its old
  // password and so also proves that the previous step was stored.
  ApiAnswer by_json =
      admin_->PutJson("/system/user/editUserPwdById",
                      {{"userId", id}, {"oldPassword", "n1"}, {"newPassword", "n2"}});
  ASSERT_EQ(by_json.code(), 200) << by_json.body;
  // No old password is sent, and the answer is still that the user does not exist: the user is
  // looked up first.
  EXPECT_EQ(admin_->PutJson("/system/user/editUserPwdById", {{"userId", 987654321}}).msg(),
            "用户不存在");

  // The own route.
  ApiClient self;
  ASSERT_FALSE(self.Login(name, "n2").empty());
  // n1 was right two steps ago, so this also shows that a replaced password is no longer accepted.
  EXPECT_EQ(
      self.PutJson("/system/user/profile/updatePwd", {{"oldPassword", "n1"}, {"newPassword", "n3"}})
          .msg(),
      "旧密码输入错误");
  ASSERT_EQ(
      self.PutJson("/system/user/profile/updatePwd", {{"oldPassword", "n2"}, {"newPassword", "n3"}})
          .code(),
      200);
  // The same client goes on after its own change: the token from the sign-in with n2 is still
  // good.
  ASSERT_EQ(self.Send("PUT", "/system/user/profile/updatePwd?oldPassword=n3&newPassword=n4", "", "")
                .code(),
            200);
  ApiClient again;
  EXPECT_TRUE(again.Login(name, "n3").empty());
  EXPECT_FALSE(again.Login(name, "n4").empty());
  // The last two changes were made by the user, yet the administrator stays in update_by: the own
  // route does not enter the user's name there.
  EXPECT_EQ(Stored(id).update_by, "admin");
}

TEST_F(ProfileRoutes, ProfileShowsTheUserAndItsEnabledRoleNames) {
  const std::string name = UniqueName("prof_show_");
  const std::string role_a = UniqueName("prof_ra_");
  const std::string role_b = UniqueName("prof_rb_");
  const int64_t a = CreateRole(role_a, {});
  const int64_t b = CreateRole(role_b, {});
  // The third argument is the status: "1" is a disabled role. The user holds all three roles, but
  // only the two enabled ones may show.
  const int64_t off = CreateRole(UniqueName("prof_roff_"), {}, "1");
  CreateUser(name, kPassword, {a, b, off});
  ApiClient self;
  ASSERT_FALSE(self.Login(name, kPassword).empty());

  ApiAnswer profile = self.Get("/system/user/profile");
  ASSERT_EQ(profile.code(), 200) << profile.body;
  EXPECT_EQ(profile.json["data"]["userName"], name);
  EXPECT_EQ(profile.json["data"]["admin"], false);
  EXPECT_EQ(profile.json["data"]["roles"].size(), 2u);
  // The quoted key is searched in the whole body, so a password nested at any depth would be
  // found.
  EXPECT_EQ(profile.body.find("\"password\""), std::string::npos);
  const std::string group = profile.json["roleGroup"];
  // The order of the role names is not fixed, so both are accepted.
  EXPECT_TRUE(group == role_a + "," + role_b || group == role_b + "," + role_a) << group;

  EXPECT_EQ(admin_->Get("/system/user/profile").json["data"]["admin"], true);
}

TEST_F(ProfileRoutes, ProfileEditWritesOnlyTheProfileFields) {
  const std::string name = UniqueName("prof_edit_");
  const int64_t id = CreateUser(name, kPassword);
  const StoredUser before = Stored(id);
  ApiClient self;
  ASSERT_FALSE(self.Login(name, kPassword).empty());
  // userName and status do not belong to the profile. They must be ignored without failing the
  // request, or users could rename or disable accounts through this route.
  ApiAnswer edited = self.PutJson("/system/user/profile", {{"nickName", "me"},
                                                           {"email", "me@x.test"},
                                                           {"phonenumber", "123"},
                                                           {"userName", "hijack"},
                                                           {"status", "1"}});
  ASSERT_EQ(edited.code(), 200) << edited.body;
  const StoredUser after = Stored(id);
  EXPECT_EQ(after.nick_name, "me");
  EXPECT_EQ(after.email, "me@x.test");
  EXPECT_EQ(after.phonenumber, "123");
  // No sex was sent, and the column reads empty after the edit.
  EXPECT_EQ(after.sex, "");
  EXPECT_EQ(after.user_name, name);
  EXPECT_EQ(after.status, "0");
  // The hash must be the same as before the edit, as the request holds no password.
  EXPECT_EQ(after.password, before.password);
}

}  // namespace
