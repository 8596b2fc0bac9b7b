// Storing uploads below the upload folder, and the request-long temp files of imports.

#include "common/upload/upload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <sys/stat.h>

#include "common/excel/workbook_reader.h"
#include "common/upload/temp_file.h"
#include "config/config.h"
#include "framework/http/context.h"

namespace {

namespace fs = std::filesystem;

// The two lists differ on purpose in the tests below: SVG is allowed only for avatars, and the
// image/jpg spelling only for backgrounds.
const std::vector<std::string> kAvatarTypes = {"image/jpeg", "image/png", "image/svg+xml"};
const std::vector<std::string> kBackgroundTypes = {"image/jpeg", "image/png", "image/jpg"};

// Gives each test an empty folder of its own and a configuration that points into it. The
// configuration is set through config::SetData and is not put back in TearDown; the next SetUp
// replaces it.
class UploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side apart. Removing the folder first
    // clears what an aborted run with the same id may have left. The upFiles and temp folders are
    // not made here, because tests check when they appear.
    root_ = fs::temp_directory_path() / ("upload-test-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    Configure("zdht.example:8080", false);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Can be called again within a test to change domain or scheme; the folders stay the same.
  void Configure(std::string domain, bool ssl) {
    config::Config c;
    c.zdsoft.domain = std::move(domain);
    c.zdsoft.ssl = ssl;
    c.zdsoft.up_files_path = root_.string() + "/upFiles/";
    c.zdsoft.temp_path = root_.string() + "/temp/";
    config::SetData(c);
  }

  // Leaves file_size unset, which the size limit test depends on.
  static upload::File Image(std::string name, std::string type, std::string content = "PNGDATA") {
    upload::File f;
    f.file_name = std::move(name);
    f.file_type = std::move(type);
    f.file_content = std::move(content);
    return f;
  }

  // Counts the direct entries of a folder, and gives 0 for one that does not exist, since the
  // directory iterator would throw on it.
  size_t FilesIn(const fs::path& dir) const {
    if (!fs::exists(dir)) return 0;
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
  }

  fs::path root_;
};

TEST_F(UploadTest, TypeAndNameRules) {
  struct Case {
    const char* name;
    std::vector<std::string> types;
    const char* file_name;
    const char* file_type;
    const char* error;  // empty: stored
  } cases[] = {
      {"png avatar", kAvatarTypes, "me.png", "image/png", ""},
      {"extension case is free", kAvatarTypes, "a.b.PNG", "image/png", ""},
      {"jpeg with jpg extension", kAvatarTypes, "me.jpg", "image/jpeg", ""},
      {"svg avatar", kAvatarTypes, "me.svg", "image/svg+xml", ""},
      {"gif avatar refused", kAvatarTypes, "me.gif", "image/gif", "文件格式不合法"},
      {"no declared type refused", kAvatarTypes, "me.png", "", "文件格式不合法"},
      {"declared png named html refused", kAvatarTypes, "me.html", "image/png", "文件格式不合法"},
      {"image/jpg avatar refused", kAvatarTypes, "me.jpg", "image/jpg", "文件格式不合法"},
      {"image/jpg background accepted", kBackgroundTypes, "bg.jpeg", "image/jpg", ""},
      {"svg background refused", kBackgroundTypes, "bg.svg", "image/svg+xml", "文件格式不合法"},
      {"no limit accepts any type", {}, "notes.txt", "text/plain", ""},
      {"name ending in a dot", kAvatarTypes, "photo.", "image/png", "文件缺少后缀"},
      {"name without a dot", kAvatarTypes, "photo", "image/png", "文件缺少后缀"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The type list is an option given to New, so each row needs its own Upload.
    upload::Upload up = upload::New("avatar", {upload::SetLimitType(c.types)});
    up.SetFile(Image(c.file_name, c.file_type));
    auto saved = up.Save();
    if (*c.error) {
      ASSERT_FALSE(saved.ok());
      EXPECT_EQ(saved.error(), c.error);
    } else {
      ASSERT_TRUE(saved.ok()) << saved.error();
      // The extension starts at the last dot and keeps its letter case: "a.b.PNG" must be stored
      // under a name ending in ".PNG", although case is ignored when it is checked.
      std::string ext = std::string(c.file_name).substr(std::string(c.file_name).rfind('.'));
      EXPECT_TRUE(saved->file_name.ends_with(ext)) << saved->file_name;
    }
  }
}

TEST_F(UploadTest, MissingOrEmptyFileAndMissingDomainStoreNothing) {
  upload::Upload no_file = upload::New("avatar");
  EXPECT_EQ(no_file.Save().error(), "上传文件数据不全，无法保存");
  upload::Upload empty = upload::New("avatar");
  empty.SetFile(Image("a.png", "image/png", ""));
  EXPECT_EQ(empty.Save().error(), "上传文件数据不全，无法保存");

  Configure("", false);
  upload::Upload up = upload::New("avatar", {upload::SetLimitType(kAvatarTypes)});
  up.SetFile(Image("a.png", "image/png"));
  EXPECT_EQ(up.Save().error(), "未找到域名，无法生成访问地址");
  // Not even the parent folder may exist, so both the file and the domain have to be checked
  // before any folder is made.
  EXPECT_FALSE(fs::exists(root_ / "upFiles"));
}

TEST_F(UploadTest, SizeLimitAppliesOnlyWhenBothSizesAreSet) {
  // An option is a function that edits the upload's Config, so a lambda can set a field directly.
  // The content is five bytes against a limit of 4, yet the first Save passes because only the
  // declared file_size is compared; once that is 5, Save refuses.
  upload::Upload up = upload::New("avatar", {[](upload::Config& c) { c.limit_size = 4; }});
  upload::File f = Image("a.png", "image/png", "12345");
  up.SetFile(f);
  EXPECT_TRUE(up.Save().ok());  // the callers never set the size
  f.file_size = 5;
  up.SetFile(f);
  EXPECT_EQ(up.Save().error(), "文件大小超出限制");
}

TEST_F(UploadTest, StoresUnderTheTimeStampAndAnswersTheAddress) {
  fs::path folder = root_ / "upFiles" / "avatar";
  EXPECT_FALSE(fs::exists(folder));
  // The mask belongs to the whole process and cuts the permissions of new folders. It is fixed at
  // 022 so that the 0755 expected below does not depend on the shell that runs the tests, and put
  // back afterwards.
  mode_t old_mask = umask(022);
  upload::Upload up = upload::New("avatar", {upload::SetLimitType(kAvatarTypes)});
  EXPECT_EQ(up.config().driver, "local");
  EXPECT_EQ(up.config().save_path, root_.string() + "/upFiles/avatar/");
  up.SetFile(Image("a.b.PNG", "image/png"));
  auto saved = up.Save();
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                fs::perms::others_read | fs::perms::others_exec);
  umask(old_mask);
  // Fourteen digits of date and time plus ".PNG" make 18 characters. The folder is new, so no name
  // is taken yet and the plain time stamp is expected.
  ASSERT_EQ(saved->file_name.size(), std::string("20240305140709.PNG").size());
  EXPECT_TRUE(std::all_of(saved->file_name.begin(), saved->file_name.begin() + 14, ::isdigit));
  EXPECT_EQ(saved->original_name, "a.b.PNG");
  EXPECT_EQ(saved->url, "http://zdht.example:8080/" + saved->url_path + saved->file_name);
  std::ifstream in(folder / saved->file_name, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "PNGDATA");

  // The same Upload is saved again without a new SetFile or New. It still holds its file, and the
  // new domain and scheme must show in the address, so they are read at Save.
  Configure("zdht.example", true);
  auto secure = up.Save();
  ASSERT_TRUE(secure.ok());
  EXPECT_TRUE(secure->url.starts_with("https://zdht.example/")) << secure->url;
}

// Five saves in a loop normally fall within one second, where a bare time stamp would repeat. The
// set drops equal names and the folder count shows overwritten files, so both must reach five.
TEST_F(UploadTest, UploadsInTheSameSecondNeverReplaceEachOther) {
  upload::Upload up = upload::New("background", {upload::SetLimitType(kBackgroundTypes)});
  std::set<std::string> names;
  for (int i = 0; i < 5; ++i) {
    up.SetFile(Image("bg.png", "image/png", "content " + std::to_string(i)));
    auto saved = up.Save();
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_TRUE(saved->file_name.ends_with(".png"));
    names.insert(saved->file_name);
  }
  EXPECT_EQ(names.size(), 5u);
  EXPECT_EQ(FilesIn(root_ / "upFiles" / "background"), 5u);
}

TEST_F(UploadTest, FolderThatCannotBeMadeGivesTheSystemsMessage) {
  // A plain file takes the place of the parent folder, so the avatar folder cannot be made below
  // it. The temporary stream closes at the end of the statement, before Save runs. The search for
  // the message below is case-sensitive and expects it in lower case.
  std::ofstream(root_ / "upFiles") << "a file where the folder should be";
  upload::Upload up = upload::New("avatar");
  up.SetFile(Image("a.png", "image/png"));
  auto saved = up.Save();
  ASSERT_FALSE(saved.ok());
  EXPECT_NE(saved.error().find("not a directory"), std::string::npos) << saved.error();
}

TEST_F(UploadTest, ImportFilesLiveInTheTempFolderForTheRequestOnly) {
  fs::path temp = root_ / "temp";
  http::Request req;
  http::Response res;
  req.parts.emplace(
      "file", http::FormPart{"file", "not a workbook", "../../a.xlsx", "application/octet-stream"});
  http::Context ctx(req, res);
  {
    // The stored file lives as long as this object, and the inner block sets that span: one file
    // in the folder before the closing brace, none after it.
    auto stored = upload::StoreFormFile(ctx);
    ASSERT_TRUE(stored.ok()) << stored.error();
    // The client's name plays no part in the path.
    EXPECT_EQ(fs::path(stored->path()).parent_path(), temp);
    EXPECT_NE(fs::path(stored->path()).filename(), "a.xlsx");
    // Opening fails because the content is no workbook. The count that follows shows that the
    // failed open leaves the file in place; removing it is the owner's task.
    auto book = excel::Workbook::Open(stored->path());
    ASSERT_FALSE(book.ok());
    EXPECT_FALSE(book.error().empty());
    EXPECT_EQ(FilesIn(temp), 1u);
  }
  EXPECT_EQ(FilesIn(temp), 0u);

  // A request without parts must give an error and leave nothing behind in the temp folder.
  http::Request no_file_req;
  http::Context no_file(no_file_req, res);
  auto missing = upload::StoreFormFile(no_file);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "http: no such file");
  EXPECT_EQ(FilesIn(temp), 0u);
}

TEST_F(UploadTest, TempFileNamesAreUniqueAndMovesKeepOneOwner) {
  std::set<std::string> names;
  std::vector<upload::TempFile> files;
  for (int i = 0; i < 20; ++i) {
    auto f = upload::StoreTempFile((root_ / "t").string(), "x");
    ASSERT_TRUE(f.ok());
    names.insert(f->path());
    files.push_back(std::move(f).value());
  }
  EXPECT_EQ(names.size(), 20u);
  // The file now belongs to moved, while the emptied object stays in the vector. Clearing destroys
  // all 20 elements but may delete only 19 files; if the moved-from one still deleted its path,
  // the count below would be 0.
  upload::TempFile moved = std::move(files.front());
  files.clear();
  EXPECT_EQ(FilesIn(root_ / "t"), 1u);
  // Deletes at once instead of at the end of the scope. The destructor still runs later and meets
  // a file that is already gone.
  moved.Remove();
  EXPECT_EQ(FilesIn(root_ / "t"), 0u);
}

}  // namespace
