/*
 * Checks how an upload path is cleaned as text, accepted or refused as a stored path, and then
 * placed on disk. The first three tests need no files. The fixture tests build a small folder tree
 * and make it the working folder, because BuildUploadFilePath and FileExists are given relative
 * paths there. NormalizeStoredPath yields the form that BuildUploadFilePath takes: forward
 * slashes, no leading slash, beginning with upFiles or tempPic.
 */
#include "app/service/common/path_rules.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct CleanCase {
  const char* in;
  const char* out;
};

TEST(PathRules, CleansByWindowsRules) {
  const CleanCase cases[] = {
      {"/upFiles/avatar/a.png", "/upFiles/avatar/a.png"},
      {"upFiles\\avatar\\a.png", "upFiles/avatar/a.png"},
      {"upFiles//a\\\\/b", "upFiles/a/b"},
      {"upFiles/a/../b", "upFiles/b"},
      {"./a/.", "a"},
      {"/../upFiles/x", "/upFiles/x"},  // a rooted path cannot climb above its root
      {"upFiles/../../x", "../x"},
      {"C:\\upFiles\\..\\..\\x", "C:/x"},
      {"\\\\host\\share\\upFiles\\x", "//host/share/upFiles/x"},
      {"", "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(service::CleanWindowsPath(c.in), c.out);
  }
}

// The folder is judged after cleaning, so upFiles/../tempPic/x passes as tempPic/x. A single
// leading slash or backslash is dropped from the result.
TEST(PathRules, AcceptsPathsInsideTheTwoFolders) {
  const CleanCase cases[] = {
      {"/upFiles/backup/d.sql", "upFiles/backup/d.sql"},
      {"upFiles/backup/d.sql", "upFiles/backup/d.sql"},
      {"\\upFiles\\backup\\d.sql", "upFiles/backup/d.sql"},
      {"upFiles", "upFiles"},
      {"/upFiles/", "upFiles"},
      {"tempPic/x.jpg", "tempPic/x.jpg"},
      {"upFiles/a/../b", "upFiles/b"},
      {"upFiles/../tempPic/x", "tempPic/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    auto normalized = service::NormalizeStoredPath(c.in);
    // ASSERT leaves the test on failure, so the value below is read only from a successful result.
    ASSERT_TRUE(normalized.ok()) << normalized.error();
    EXPECT_EQ(*normalized, c.out);
  }
}

// Folder names must match whole and in exact letter case, so upFilesX and upfiles both fail. The
// path upFiles/.. cleans to a lone dot, which lies in neither folder.
TEST(PathRules, RefusesEverythingElse) {
  // These are std::string and not const char* so that the case with an embedded NUL keeps its full
  // 11 bytes.
  const std::string cases[] = {
      "upFiles/../../etc/passwd",
      "../upFiles/x",
      "upFiles/..",
      "..",
      "/etc/passwd",
      "C:\\upFiles\\x",
      "c:upFiles/x",
      "\\\\host\\share\\upFiles\\x",
      "//upFiles/x",  // a network host named like the folder
      "UpFiles/x",
      "upfiles/x",
      "upFilesX/y",
      "other/upFiles/x",
      std::string("upFiles/a\0b", 11),
      "upFiles/a\nb",
      "upFiles/a\rb",
      "upFiles/a:b",
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c);
    auto normalized = service::NormalizeStoredPath(c);
    ASSERT_FALSE(normalized.ok()) << *normalized;
    EXPECT_EQ(normalized.error(), "非法文件路径");
  }
}

// Works in a fresh working folder, as the server resolves the settings against its own.
class PathRulesOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("path_rules_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A crashed run with the same process id could have left its folder behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "upFiles" / "backup");
    fs::create_directories(dir_ / "tempPic");
    fs::create_directories(dir_ / "outside");
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Leave the folder before deleting it, or the process would stay in a working folder that no
    // longer exists.
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }
  static void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

  const service::StoredFolders kDefaults{"upFiles/", "tempPic/"};
  fs::path previous_;
  fs::path dir_;
};

// A configured folder that already ends in upFiles is not doubled, whereas data/ gets the whole
// stored path below it: data/upFiles/a.png.
TEST_F(PathRulesOnDisk, MapsPathsBelowTheirConfiguredFolder) {
  struct Case {
    const char* normalized;
    service::StoredFolders folders;
    const char* place;
  };
  const Case cases[] = {
      {"upFiles/backup/d.sql", kDefaults, "upFiles/backup/d.sql"},
      {"upFiles", kDefaults, "upFiles"},
      {"tempPic/x.jpg", kDefaults, "tempPic/x.jpg"},
      {"upFiles/a.png", {"./upFiles\\", "tempPic/"}, "upFiles/a.png"},
      {"upFiles/a.png", {"data/", "tempPic/"}, "data/upFiles/a.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.normalized);
    auto file = service::BuildUploadFilePath(c.normalized, c.folders);
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_EQ(file->place, fs::path(c.place));
  }
}

// The text of these paths stays inside upFiles, so only resolving the links on disk can reveal
// where they lead.
TEST_F(PathRulesOnDisk, RefusesLinksLeadingOutOfTheFolder) {
  Touch("outside/secret.txt");
  fs::create_directory_symlink(dir_ / "outside", "upFiles/link");
  fs::create_symlink(dir_ / "outside" / "secret.txt", "upFiles/file-link");
  for (const char* path : {"upFiles/link/secret.txt", "upFiles/link", "upFiles/file-link"}) {
    SCOPED_TRACE(path);
    auto file = service::BuildUploadFilePath(path, kDefaults);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error(), "非法文件路径");
  }
}

TEST_F(PathRulesOnDisk, FileExistsForFilesAndFolders) {
  Touch("upFiles/backup/d.sql");
  EXPECT_TRUE(service::FileExists("upFiles/backup/d.sql"));
  EXPECT_TRUE(service::FileExists("upFiles"));
  EXPECT_FALSE(service::FileExists("upFiles/backup/none.sql"));
}

}  // namespace
