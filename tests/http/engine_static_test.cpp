// The static folders and the file sender over real HTTP: no sign-in, no listing, the backup
// folder refused under every spelling, media types, HEAD, byte ranges and conditional requests.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/middleware/cors.h"
#include "framework/http/http_date.h"
#include "framework/http/server.h"
#include "framework/http/static_files.h"
#include "support/engine_test_support.h"
#include "support/process_support.h"

namespace {

namespace fs = std::filesystem;

// The length is given by hand: eight signature bytes that mark a PNG and eleven filler bytes, 19
// in all. That is enough for a type check by content, though no decoder could draw it.
const std::string kPng("\x89PNG\r\n\x1a\nimage-bytes", 19);
constexpr const char* kDigits = "0123456789";
constexpr const char* kSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(document.cookie)</script></svg>";
// digits.txt is given this modification time, so its Last-Modified text can be compared word for
// word and dates just before and after it can be built.
constexpr std::time_t kDigitsTime = 1709647629;  // 2024-03-05 14:07:09 UTC

using testing_support::WriteFile;

// A working folder with both static folders, a backup dump and links into the backup folder; the
// engine as the server builds it, whose "/api" group refuses every row after the first ones.
class EngineStatic : public ::testing::Test {
 protected:
  // Runs once for the whole suite. The working directory moves to the new folder first, because
  // the files below, the links and the paths given to ServeFile are all relative to it.
  static void SetUpTestSuite() {
    old_dir_ = fs::current_path();
    // A writable array, since mkdtemp replaces the X characters in place with the name it picked.
    char pattern[] = "/tmp/zdht-static-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    work_dir_ = pattern;
    fs::current_path(work_dir_);

    WriteFile("upFiles/avatar/a.png", kPng);
    WriteFile("upFiles/notes.txt", "plain words\n");
    WriteFile("upFiles/page.html", "<html><body>x</body></html>");
    WriteFile("upFiles/blob", kPng);
    // The explicit length is needed because the first byte is NUL; built from the bare literal,
    // the string would be empty.
    WriteFile("upFiles/data.xyz", std::string("\x00\x01\x02\x03", 4));
    WriteFile("upFiles/digits.txt", kDigits);
    WriteFile("upFiles/avatar/face.svg", kSvg);
    WriteFile("tempPic/face.SVG", kSvg);
    WriteFile("upFiles/feed.xml", "<?xml version=\"1.0\"?><a/>");
    // Has no extension, so only its bytes can show that it is HTML.
    WriteFile("upFiles/unnamed", "<html><script>alert(1)</script></html>");
    WriteFile("upFiles/Contract/terms.pdf", "%PDF-1.4\n");
    WriteFile("upFiles/backup/d.sql", "-- dump");
    WriteFile("tempPic/t.png", kPng);
    // Lies beside the two static folders and really exists, so a 404 on a climbing path is a
    // refusal and not just a missing file.
    WriteFile("secret.txt", "outside");
    ASSERT_EQ(mkfifo("upFiles/pipe", 0600), 0);
    // A link's target is read from the folder that holds the link: "backup" here means
    // upFiles/backup, while the link in tempPic has to step up with "../" first.
    fs::create_directory_symlink("backup", "upFiles/BACKUP");
    fs::create_symlink("backup/d.sql", "upFiles/link.sql");
    fs::create_directory_symlink("../upFiles/backup", "tempPic/bk");
    // The first entry is the access time, the second the modification time. This has to follow the
    // write of digits.txt, which would otherwise set the time to now.
    struct timespec times[2] = {{kDigitsTime, 0}, {kDigitsTime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "upFiles/digits.txt", times, 0), 0);

    http::EngineSetup setup = testing_support::TestEngineSetup();
    // The order of registration matters: the three rows before the second Use answer without
    // sign-in, and the row after it meets the 401.
    setup.register_routes = [](http::Engine& engine) -> common::Status {
      auto api = engine.Group("/api");
      api.Use(middleware::Cors());
      RETURN_IF_ERROR(api.Handle("GET", "/test/download", {}, [](http::Context& ctx) {
        (void)http::ServeFile(ctx, "upFiles/avatar/a.png", "头像 a.png");
      }));
      RETURN_IF_ERROR(api.Handle("GET", "/test/typed", {}, [](http::Context& ctx) {
        // The type is set before ServeFile runs, so the test can see that a type already chosen is
        // kept although the name ends in .txt.
        ctx.SetHeader("Content-Type", "application/octet-stream");
        (void)http::ServeFile(ctx, "upFiles/notes.txt");
      }));
      RETURN_IF_ERROR(api.Handle("GET", "/test/missing", {}, [](http::Context& ctx) {
        // A failed send comes back as an error value. The handler passes its text on with status
        // 200, so the test can read the message from the body.
        auto sent = http::ServeFile(ctx, "upFiles/nothing.txt");
        if (!sent.ok()) ctx.Data(200, "text/plain", sent.error());
      }));
      // Stands for the sign-in check: the static folders must never meet it.
      api.Use([](http::Context& ctx) {
        ctx.Data(401, "text/plain", "sign in");
        // Ends the chain here, so the handler of /test/secret does not run and the 401 stands.
        ctx.Abort();
      });
      return api.Handle("GET", "/test/secret", {},
                        [](http::Context& ctx) { ctx.Data(200, "text/plain", "secret"); });
    };
    served_ = testing_support::ServedEngine::Start(setup);
    ASSERT_NE(served_, nullptr);
    port_ = served_->port();
  }

  // The order matters: the server stops while its files still exist, and the process leaves the
  // folder before it is deleted. remove_all deletes the links themselves and does not follow them.
  static void TearDownTestSuite() {
    served_.reset();
    fs::current_path(old_dir_);
    fs::remove_all(work_dir_);
  }

  httplib::Client Client() const { return served_->Client(); }

  // One path for GET, HEAD and any extra headers. The result is empty when no answer came at all,
  // so tests assert on it before they look at the status.
  httplib::Result Send(const char* method, const std::string& path,
                       const httplib::Headers& headers = {}) const {
    httplib::Request req;
    req.method = method;
    req.path = path;
    req.headers = headers;
    return Client().send(req);
  }

  // The answer's bytes as sent; the library's client decodes %XX in header values.
  std::string RawGet(const std::string& path) const {
    // Speaks HTTP over a bare socket, so the path goes out exactly as given, spaces included, and
    // the header bytes come back untouched. If the connection fails the answer is an empty string.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
      // "Connection: close" asks the server to hang up after the answer. The read loop relies on
      // that, as it stops only at end of stream or on an error.
      std::string request = "GET " + path + " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n";
      (void)!write(fd, request.data(), request.size());
      char buffer[4096];
      for (ssize_t got; (got = read(fd, buffer, sizeof(buffer))) > 0;) answer.append(buffer, got);
    }
    close(fd);
    return answer;
  }

  // Static because the suite's set-up and tear-down are static: every test shares one folder and
  // one running server, so a test must not change the files.
  static inline fs::path old_dir_;
  static inline fs::path work_dir_;
  static inline std::unique_ptr<testing_support::ServedEngine> served_;
  static inline int port_ = 0;
};

TEST_F(EngineStatic, FilesAreServedWithoutSignInAtBothPrefixes) {
  // Shows first that the sign-in check is in force. Without this, the 200 answers below would not
  // prove that the static folders bypass it.
  ASSERT_EQ(Send("GET", "/api/test/secret")->status, 401);
  struct Case {
    const char* path;
    std::string body;
  };
  // The last two paths test cleaning of the URL. No folder upFiles/x exists, so "x/.." has to be
  // resolved in the text of the path; the file system would fail on it.
  const Case cases[] = {
      {"/upFiles/avatar/a.png", kPng},  {"/api/upFiles/avatar/a.png", kPng},
      {"/tempPic/t.png", kPng},         {"/api/tempPic/t.png", kPng},
      {"/upFiles/avatar//a.png", kPng}, {"/upFiles/x/../avatar/a.png", kPng},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto res = Send("GET", c.path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(res->body, c.body);
    EXPECT_TRUE(res->has_header("Last-Modified"));
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "*");
  }
}

TEST_F(EngineStatic, MissingFilesAndFoldersAre404WithoutListing) {
  // Covers a missing file, folders with and without the final slash, a file name followed by a
  // slash, and climbs out of the folder, both plain and with the dots written as %2e.
  const char* paths[] = {"/upFiles/missing.png",   "/upFiles/avatar/",
                         "/upFiles/avatar",        "/upFiles/",
                         "/api/upFiles/avatar/",   "/upFiles/notes.txt/",
                         "/upFiles/../secret.txt", "/upFiles/%2e%2e/secret.txt",
                         "/tempPic/../secret.txt", "/api/tempPic/"};
  for (const char* path : paths) {
    // HEAD is tried too, so that it cannot reveal a file or folder that GET hides.
    for (const char* method : {"GET", "HEAD"}) {
      SCOPED_TRACE(std::string(method) + " " + path);
      auto res = Send(method, path);
      ASSERT_TRUE(res);
      EXPECT_EQ(res->status, 404);
      EXPECT_TRUE(res->body.empty());
    }
  }
}

TEST_F(EngineStatic, NothingInTheBackupFolderIsServedUnderAnySpelling) {
  // The spellings fall into three groups: extra path parts such as "./", "//" and "avatar/..",
  // encoded letters such as %62 for "b", and links that lead into the folder from elsewhere. The
  // dump exists, so each 404 is a refusal that looks just like a missing file.
  const char* paths[] = {"/upFiles/backup/d.sql",
                         "/api/upFiles/backup/d.sql",
                         "/upFiles/./backup/d.sql",
                         "/upFiles//backup/d.sql",
                         "/upFiles/%2e/backup/d.sql",
                         "/upFiles/%62ackup/d.sql",
                         "/upFiles/avatar/../backup/d.sql",
                         "/upFiles/BACKUP/d.sql",
                         "/api/upFiles/BACKUP/d.sql",
                         "/upFiles/link.sql",
                         "/tempPic/bk/d.sql",
                         "/api/tempPic/bk/d.sql",
                         "/upFiles/backup/",
                         "/upFiles/backup"};
  for (const char* path : paths) {
    for (const char* method : {"GET", "HEAD"}) {
      SCOPED_TRACE(std::string(method) + " " + path);
      auto res = Send(method, path);
      ASSERT_TRUE(res);
      EXPECT_EQ(res->status, 404);
      EXPECT_TRUE(res->body.empty());
    }
  }
}

TEST_F(EngineStatic, MediaTypeComesFromTheNameElseFromTheFirstBytes) {
  struct Case {
    const char* path;
    const char* type;
  };
  // blob has no extension but holds the PNG bytes, so its content decides. data.xyz has an
  // extension with no expected type of its own and bytes that are not text, so it ends as plain
  // binary data.
  const Case cases[] = {
      {"/upFiles/avatar/a.png", "image/png"},
      {"/upFiles/page.html", "text/html; charset=utf-8"},
      {"/upFiles/notes.txt", "text/plain; charset=utf-8"},
      {"/upFiles/blob", "image/png"},
      {"/upFiles/data.xyz", "application/octet-stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto res = Send("GET", c.path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), c.type);
  }
}

// An uploaded file that can carry script opens as an inert document; pictures and PDFs open as
// before, and no answer lets the browser guess another type.
TEST_F(EngineStatic, FilesThatCanCarryScriptAreSandboxed) {
  struct Case {
    const char* path;
    bool sandboxed;
  };
  // The upper-case .SVG shows that the case of the extension makes no difference, and unnamed that
  // HTML without an extension is caught as well.
  const Case cases[] = {
      {"/upFiles/avatar/face.svg", true},
      {"/api/upFiles/avatar/face.svg", true},
      {"/tempPic/face.SVG", true},
      {"/upFiles/page.html", true},
      {"/upFiles/feed.xml", true},
      {"/upFiles/unnamed", true},
      {"/upFiles/Contract/terms.pdf", false},
      {"/upFiles/avatar/a.png", false},
      {"/upFiles/notes.txt", false},
  };
  for (const Case& c : cases) {
    for (const char* method : {"GET", "HEAD"}) {
      SCOPED_TRACE(std::string(method) + " " + c.path);
      auto res = Send(method, c.path);
      ASSERT_TRUE(res);
      EXPECT_EQ(res->status, 200);
      EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
      // A header that is absent reads as an empty string, so the same line also checks that
      // harmless types carry no policy.
      EXPECT_EQ(res->get_header_value("Content-Security-Policy"), c.sandboxed ? "sandbox" : "");
    }
  }
  // The inner request fetches the current tag and the outer one sends it back. The 304 has to
  // carry the policy too, not only the full answer.
  auto revalidated =
      Send("GET", "/upFiles/avatar/face.svg",
           {{"If-None-Match", Send("GET", "/upFiles/avatar/face.svg")->get_header_value("ETag")}});
  ASSERT_TRUE(revalidated);
  EXPECT_EQ(revalidated->status, 304);
  EXPECT_EQ(revalidated->get_header_value("Content-Security-Policy"), "sandbox");
}

TEST_F(EngineStatic, EveryAnswerForbidsTypeGuessingAndFramingByOtherSites) {
  // The paths take different ways through the engine: a static 404, the sign-in refusal, an
  // unknown route, a handler's own text, an attachment and a plain file. The headers must not
  // depend on who answered.
  for (const char* path :
       {"/upFiles/missing.png", "/api/test/secret", "/no/route", "/upFiles/backup/d.sql",
        "/api/test/missing", "/api/test/download", "/upFiles/digits.txt", "/"}) {
    SCOPED_TRACE(path);
    auto res = Send("GET", path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
    // The count guards against two layers each adding the header; reading the value alone would
    // show just the first one.
    EXPECT_EQ(res->get_header_value_count("X-Frame-Options"), 1u);
    EXPECT_EQ(res->get_header_value("X-Frame-Options"), "SAMEORIGIN");
    EXPECT_FALSE(res->has_header("Content-Security-Policy"));
  }
  // The library's own refusal of a request it cannot read.
  std::string refused = RawGet("/a b c");
  // rfind with position 0 can match only at the very start, so this tests how the answer begins.
  // The spaces in the path break the request line, which is why the status is 400.
  EXPECT_EQ(refused.rfind("HTTP/1.1 400", 0), 0u) << refused;
  EXPECT_NE(refused.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos) << refused;
  EXPECT_NE(refused.find("X-Frame-Options: SAMEORIGIN\r\n"), std::string::npos) << refused;
}

TEST_F(EngineStatic, HeadGivesTheHeadersWithoutTheBody) {
  auto res = Send("HEAD", "/upFiles/digits.txt");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // The ten digits of kDigits: HEAD reports the length that GET would send, while the body stays
  // empty.
  EXPECT_EQ(res->get_header_value("Content-Length"), "10");
  EXPECT_EQ(res->get_header_value("Last-Modified"), "Tue, 05 Mar 2024 14:07:09 GMT");
  EXPECT_TRUE(res->body.empty());
}

TEST_F(EngineStatic, ByteRangesAnswerThePartAsked) {
  struct Case {
    const char* range;
    int status;
    const char* body;
    // An empty text means the header must be absent; a null pointer means it is not checked.
    const char* content_range;
  };
  // The file has ten bytes, numbered 0 to 9. "-2" asks for the last two, 8 and 9; an end of 100 is
  // cut to 9, and a suffix of 100 becomes the whole file, still as a 206. "10-" starts one past
  // the last byte and gets 416 with the size alone.
  const Case cases[] = {
      {"bytes=0-3", 206, "0123", "bytes 0-3/10"},
      {"bytes=7-", 206, "789", "bytes 7-9/10"},
      {"bytes=-2", 206, "89", "bytes 8-9/10"},
      {"bytes=5-100", 206, "56789", "bytes 5-9/10"},
      {"bytes=-100", 206, kDigits, "bytes 0-9/10"},
      {"bytes=10-", 416, "", "bytes */10"},
      {"bytes=0-1,4-5", 200, kDigits, ""},  // several parts: the whole file
      {"bytes=abc", 416, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    auto res = Send("GET", "/upFiles/digits.txt", {{"Range", c.range}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->body, c.body);
    if (c.content_range) {
      EXPECT_EQ(res->get_header_value("Content-Range"), c.content_range);
    }
  }
}

TEST_F(EngineStatic, ConditionalRequestsUseTheDateAndTheTag) {
  auto plain = Send("GET", "/upFiles/digits.txt");
  ASSERT_TRUE(plain);
  // Both validators are taken from a real answer, so the cases do not depend on how the tag is
  // made up.
  std::string etag = plain->get_header_value("ETag");
  std::string modified = plain->get_header_value("Last-Modified");
  ASSERT_FALSE(etag.empty());
  // HTTP dates count whole seconds, so a minute to either side is clearly earlier or later.
  std::string older = http::FormatHttpDate(kDigitsTime - 60);
  std::string newer = http::FormatHttpDate(kDigitsTime + 60);

  struct Case {
    const char* name;
    httplib::Headers headers;
    int status;
    const char* body;
  };
  // When both are sent, If-None-Match decides alone: the newer date by itself would give 304, yet
  // the foreign tag gives 200. A date that cannot be read is ignored. An If-Range that no longer
  // fits drops the range and sends the whole file.
  const Case cases[] = {
      {"same date", {{"If-Modified-Since", modified}}, 304, ""},
      {"later date", {{"If-Modified-Since", newer}}, 304, ""},
      {"earlier date", {{"If-Modified-Since", older}}, 200, kDigits},
      {"unreadable date", {{"If-Modified-Since", "yesterday"}}, 200, kDigits},
      {"same tag", {{"If-None-Match", etag}}, 304, ""},
      {"weak same tag", {{"If-None-Match", "W/" + etag}}, 304, ""},
      {"any tag", {{"If-None-Match", "*"}}, 304, ""},
      {"other tag wins over date",
       {{"If-None-Match", "\"x\""}, {"If-Modified-Since", newer}},
       200,
       kDigits},
      {"if-match other", {{"If-Match", "\"x\""}}, 412, ""},
      {"if-match same", {{"If-Match", etag}}, 200, kDigits},
      {"unmodified since earlier", {{"If-Unmodified-Since", older}}, 412, ""},
      {"if-range same tag", {{"Range", "bytes=0-1"}, {"If-Range", etag}}, 206, "01"},
      {"if-range same date", {{"Range", "bytes=0-1"}, {"If-Range", modified}}, 206, "01"},
      {"if-range old date", {{"Range", "bytes=0-1"}, {"If-Range", older}}, 200, kDigits},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = Send("GET", "/upFiles/digits.txt", c.headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->body, c.body);
    if (c.status == 304) {
      EXPECT_EQ(res->get_header_value("ETag"), etag);
    }
  }
}

TEST_F(EngineStatic, ServeFileNamesAttachmentsAndKeepsAGivenType) {
  auto download = Send("GET", "/api/test/download");
  ASSERT_TRUE(download);
  EXPECT_EQ(download->status, 200);
  EXPECT_EQ(download->body, kPng);
  // Read raw, so the percent codes are seen as sent: each UTF-8 byte of the Chinese characters is
  // written as %XX, and the space becomes %20 and not a plus sign.
  EXPECT_NE(RawGet("/api/test/download")
                .find("\r\nContent-Disposition: attachment; "
                      "filename*=UTF-8''%E5%A4%B4%E5%83%8F%20a.png\r\n"),
            std::string::npos);

  auto typed = Send("GET", "/api/test/typed");
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->get_header_value("Content-Type"), "application/octet-stream");
  // Setting a header twice could send two types, so the count is checked as well as the value.
  EXPECT_EQ(typed->get_header_value_count("Content-Type"), 1u);

  auto missing = Send("GET", "/api/test/missing");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->body, "文件不存在");
}

TEST_F(EngineStatic, BackupTestFollowsWhereTheFileReallyIs) {
  struct Case {
    const char* path;
    bool inside;
  };
  // Links are followed, and a file that does not exist yet already counts as inside. backupx only
  // shares the first letters, so whole path parts have to be compared, and the parent folder
  // upFiles is not inside.
  const Case cases[] = {
      {"upFiles/backup/d.sql", true},   {"upFiles/./backup/d.sql", true},
      {"upFiles//backup/d.sql", true},  {"upFiles/BACKUP/d.sql", true},
      {"upFiles/link.sql", true},       {"tempPic/bk/d.sql", true},
      {"upFiles/backup", true},         {"upFiles/backup/not-yet.sql", true},
      {"upFiles/avatar/a.png", false},  {"upFiles/notes.txt", false},
      {"upFiles/backupx/d.sql", false}, {"upFiles", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(http::IsInsideBackupFolder(c.path), c.inside);
    // The same answer is expected for the absolute path, so the result does not hang on how the
    // caller wrote it.
    EXPECT_EQ(http::IsInsideBackupFolder(work_dir_ / c.path), c.inside);
  }
}

TEST(CleanUrlPath, NeverClimbsAboveTheRoot) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The result starts with a slash and ends with one only for the root. In "/a//b/../c/" the empty
  // part is dropped, ".." takes back b, and "/a/c" remains. A ".." at the root has nothing to take
  // back and is dropped.
  const Case cases[] = {
      {"", "/"},
      {"/", "/"},
      {"upFiles/", "/upFiles"},
      {"./upFiles", "/upFiles"},
      {"/a//b/../c/", "/a/c"},
      {"/../../x", "/x"},
      {"/a/./b/.", "/a/b"},
      {"..", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(http::CleanUrlPath(c.in), c.out);
  }
}

TEST(HttpDate, ReadsTheThreeFormsAndWritesTheFixedOne) {
  EXPECT_EQ(http::FormatHttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  // All three texts name the same second. The second form has a two-digit year, where 94 must
  // become 1994, and the third pads the day with a space.
  const char* forms[] = {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                         "Sun Nov  6 08:49:37 1994"};
  for (const char* form : forms) {
    SCOPED_TRACE(form);
    auto time = http::ParseHttpDate(form);
    ASSERT_TRUE(time.has_value());
    EXPECT_EQ(*time, 784111777);
  }
  // Empty text, a zone other than GMT and dates with parts left out give no value rather than a
  // guessed time.
  for (const char* bad : {"", "Sun, 06 Nov 1994 08:49:37 CET", "06 Nov 1994", "Sun, 06 Nov 1994"})
    EXPECT_FALSE(http::ParseHttpDate(bad).has_value()) << bad;
}

}  // namespace
