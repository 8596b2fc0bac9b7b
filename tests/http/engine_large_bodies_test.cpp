// Request bodies above the spill threshold go to an unnamed file in the spill folder instead of
// memory: multipart uploads reach the handler whole (as file ranges that the upload helpers copy),
// whole bodies are still there for a route that asks, and the file is released when the request
// ends, also when the client goes away in the middle of the body.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/middleware/cors.h"
#include "common/upload/temp_file.h"
#include "config/config.h"
#include "framework/http/server.h"
#include "support/engine_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Bytes that differ at every place, with the boundary's dashes and line ends among them.
std::string UploadBytes(size_t size) {
  std::string bytes;
  bytes.reserve(size + 16);
  for (uint32_t i = 0; bytes.size() < size; ++i)
    bytes += std::to_string(i * 2654435761u) + (i % 97 == 0 ? "\r\n--" : "");
  bytes.resize(size);
  return bytes;
}

// Open descriptors of this process (the server runs in it) on files of folder, removed or not.
int OpenFilesIn(const fs::path& folder) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    fs::path target = fs::read_symlink(entry.path(), ec);
    if (!ec && target.string().rfind(folder.string() + "/", 0) == 0) ++count;
  }
  return count;
}

// Waits for the server to let go of every file in folder; gives the count left.
int OpenFilesInAfterRequests(const fs::path& folder) {
  for (int i = 0; i < 200 && OpenFilesIn(folder) > 0; ++i) std::this_thread::sleep_for(25ms);
  return OpenFilesIn(folder);
}

class EngineLargeBodies : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/zdht-bodies-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    work_dir_ = pattern;
    spill_dir_ = work_dir_ / "spill";
    config::Config c;
    c.zdsoft.temp_path = (work_dir_ / "temp").string() + "/";
    config::SetData(c);

    http::EngineSetup setup;
    setup.mode = "test";
    setup.up_files_path = (work_dir_ / "upFiles").string() + "/";
    setup.temp_pic_path = (work_dir_ / "tempPic").string() + "/";
    setup.cors = middleware::Cors();
    setup.options.worker_threads = 2;
    setup.options.spill_dir = spill_dir_.string();
    setup.register_routes = [](http::Engine& engine) -> common::Status {
      auto api = engine.Group("/api");
      // Answers with the stored copy of the upload, and says where the part was.
      RETURN_IF_ERROR(api.Handle("POST", "/test/upload", {}, [](http::Context& ctx) {
        auto stored = upload::StoreFormFile(ctx, "file");
        if (!stored.ok()) return ctx.Data(400, "text/plain", stored.error());
        std::ifstream in(stored->path(), std::ios::binary);
        std::stringstream copy;
        copy << in.rdbuf();
        const http::FormPart* part = ctx.FormFile("file");
        bool same = part && part->content == copy.str();
        ctx.SetHeader("X-Spilled", ctx.FormFileRange("file") ? "yes" : "no");
        ctx.SetHeader("X-Title", ctx.FormValue("title").value_or("(none)"));
        ctx.SetHeader("X-Same", same ? "yes" : "no");
        ctx.Data(200, "application/octet-stream", copy.str());
      }));
      return api.Handle("POST", "/test/echo", {},
                        [](http::Context& ctx) { ctx.Data(200, "text/plain", ctx.Body()); });
    };
    served_ = testing_support::ServedEngine::Start(setup).release();
    ASSERT_NE(served_, nullptr);
  }

  static void TearDownTestSuite() {
    delete served_;
    fs::remove_all(work_dir_);
  }

  static httplib::Client Client() {
    httplib::Client client("127.0.0.1", served_->port());
    client.set_read_timeout(20, 0);
    client.set_write_timeout(20, 0);
    return client;
  }

  static size_t FilesIn(const fs::path& folder) {
    std::error_code ec;
    if (!fs::exists(folder, ec)) return 0;
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
  }

  static fs::path work_dir_;
  static fs::path spill_dir_;
  static testing_support::ServedEngine* served_;
};

fs::path EngineLargeBodies::work_dir_;
fs::path EngineLargeBodies::spill_dir_;
testing_support::ServedEngine* EngineLargeBodies::served_ = nullptr;

TEST_F(EngineLargeBodies, UploadsOfEverySizeReachTheHandlerWhole) {
  struct Case {
    size_t size;
    const char* spilled;
  };
  for (const Case& c : {Case{1000, "no"}, Case{(1 << 20) - 4096, "no"}, Case{1 << 20, "yes"},
                        Case{4 << 20, "yes"}}) {
    SCOPED_TRACE(c.size);
    const std::string bytes = UploadBytes(c.size);
    httplib::MultipartFormDataItems items = {
        {"title", "合同附件", "", ""},
        {"file", bytes, "a.xlsx", "application/octet-stream"},
    };
    auto res = Client().Post("/api/test/upload", items);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body.substr(0, 200);
    EXPECT_TRUE(res->body == bytes) << res->body.size();
    EXPECT_EQ(res->get_header_value("X-Spilled"), c.spilled);
    EXPECT_EQ(res->get_header_value("X-Title"), "合同附件");
    EXPECT_EQ(res->get_header_value("X-Same"), "yes");
  }
  EXPECT_EQ(FilesIn(spill_dir_), 0u);
  EXPECT_EQ(FilesIn(work_dir_ / "temp"), 0u);
  EXPECT_EQ(OpenFilesInAfterRequests(spill_dir_), 0);
}

TEST_F(EngineLargeBodies, ABrokenSpilledMultipartBodyIsRefused) {
  std::string body =
      "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a\"\r\n\r\n" +
      UploadBytes(3 << 20);  // never closed
  auto res = Client().Post("/api/test/upload", body, "multipart/form-data; boundary=XyZ");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  EXPECT_EQ(OpenFilesInAfterRequests(spill_dir_), 0);
}

TEST_F(EngineLargeBodies, AWholeSpilledBodyIsThereForARouteThatAsks) {
  const std::string json = "{\"a\":\"" + UploadBytes(3 << 20) + "\"}";
  auto res = Client().Post("/api/test/echo", json, "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_TRUE(res->body == json) << res->body.size();
  EXPECT_EQ(OpenFilesInAfterRequests(spill_dir_), 0);
}

TEST_F(EngineLargeBodies, AClientGoneInTheMiddleOfTheBodyLeavesNoFile) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(served_->port()));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  std::string head =
      "POST /api/test/upload HTTP/1.1\r\nHost: t\r\n"
      "Content-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: 50000000\r\n\r\n";
  std::string part =
      "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a\"\r\n\r\n" +
      UploadBytes(2 << 20);
  ASSERT_EQ(write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  ASSERT_EQ(write(fd, part.data(), part.size()), static_cast<ssize_t>(part.size()));
  // The body is being written to a file in the spill folder, which no name shows.
  for (int i = 0; i < 200 && OpenFilesIn(spill_dir_) == 0; ++i) std::this_thread::sleep_for(25ms);
  EXPECT_GE(OpenFilesIn(spill_dir_), 1);
  EXPECT_EQ(FilesIn(spill_dir_), 0u);
  close(fd);
  EXPECT_EQ(OpenFilesInAfterRequests(spill_dir_), 0);
  EXPECT_EQ(FilesIn(spill_dir_), 0u);
}

}  // namespace
