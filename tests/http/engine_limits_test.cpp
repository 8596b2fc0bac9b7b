// The connection layer under the engine over real sockets: idle and trickling connections hold
// no handler, malformed requests are refused at once, form bodies of any size reach the steps,
// a malformed Range is answered by our steps, and kept-alive connections carry several requests.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/middleware/cors.h"
#include "framework/http/server.h"
#include "support/engine_test_support.h"
#include "support/raw_connection.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing_support::RawConnection;

// 3 MiB that differ at every place, so a part sent from the wrong offset shows.
std::string LargeBytes() {
  std::string bytes;
  bytes.reserve(3 << 20);
  // The product wraps modulo 2^32, so the numbers jump about instead of counting up: i = 0, 1, 2
  // give 0, 2654435761 and 1013904226. The last number may run past 3 MiB, which is why the string
  // is cut to size afterwards.
  for (uint32_t i = 0; bytes.size() < (3u << 20); ++i) bytes += std::to_string(i * 2654435761u);
  bytes.resize(3 << 20);
  return bytes;
}

// The engine as the server builds it, with two handler threads, short timeouts and small limits.
class EngineLimits : public ::testing::Test {
 protected:
  // Runs once for all tests of the suite, so they share one engine and one work folder. The
  // engine's file folders are relative paths, so the process must be inside the work folder before
  // the engine starts.
  static void SetUpTestSuite() {
    old_dir_ = fs::current_path();
    // A writable array and not a string literal, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/zdht-limits-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    work_dir_ = pattern;
    fs::current_path(work_dir_);
    fs::create_directories("upFiles");
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete on disk before the engine serves them. The ten digits are the length that the Range
    // test expects back.
    std::ofstream("upFiles/digits.txt") << "0123456789";
    std::ofstream("upFiles/large.bin", std::ios::binary) << LargeBytes();

    http::EngineSetup setup;
    setup.mode = "test";
    setup.up_files_path = "upFiles/";
    setup.temp_pic_path = "tempPic/";
    setup.cors = middleware::Cors();
    setup.options.worker_threads = 2;
    // The tests lean on the gap between these values: an unfinished head times out after 300 ms,
    // while a connection kept alive stays for 20 s, far longer than the 3 s that Client() waits
    // for an answer.
    setup.options.header_timeout = 300ms;
    setup.options.keep_alive_timeout = 20s;
    setup.options.header_max_length = 4096;
    // 1048576 bytes. The refused body in MalformedRequestsAreRefusedAtOnce declares 2000000, while
    // the form of about 64 KiB stays well below.
    setup.options.payload_max_length = 1 << 20;
    setup.register_routes = [](http::Engine& engine) -> common::Status {
      auto api = engine.Group("/api");
      api.Use(middleware::Cors());
      RETURN_IF_ERROR(api.Handle("GET", "/test/ping", {},
                                 [](http::Context& ctx) { ctx.Data(200, "text/plain", "pong"); }));
      // Holds its handler thread until the test lets it go.
      RETURN_IF_ERROR(api.Handle("GET", "/test/block", {}, [](http::Context& ctx) {
        // Follows a pointer that is null until FilesAndPagesAreAnsweredWhileEveryHandlerIsBusy
        // sets it, so a test that requests this route must set release_ first and keep the future
        // alive until its requests are answered.
        release_->wait();
        ctx.Data(200, "text/plain", "released");
      }));
      RETURN_IF_ERROR(api.Handle("POST", "/test/form", {}, [](http::Context& ctx) {
        ctx.Data(200, "text/plain", ctx.FormValue("text").value_or("(none)"));
      }));
      return api.Handle("POST", "/test/echo", {},
                        [](http::Context& ctx) { ctx.Data(200, "text/plain", ctx.Body()); });
    };
    // Ownership passes to a raw static pointer, which TearDownTestSuite deletes. A failed start
    // leaves null here and ends the setup.
    served_ = testing_support::ServedEngine::Start(setup).release();
    ASSERT_NE(served_, nullptr);
    port_ = served_->port();
  }

  static void TearDownTestSuite() {
    // The engine goes first because it serves from the work folder; the process then steps out of
    // that folder before it is removed.
    delete served_;
    fs::current_path(old_dir_);
    fs::remove_all(work_dir_);
  }

  // A client that gives up long before any idle connection would be closed by the server.
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(3, 0);
    return client;
  }

  static fs::path old_dir_;
  static fs::path work_dir_;
  static testing_support::ServedEngine* served_;
  static int port_;
  // Points at a local of the test that uses it and owns nothing.
  static std::shared_future<void>* release_;
};

fs::path EngineLimits::old_dir_;
fs::path EngineLimits::work_dir_;
testing_support::ServedEngine* EngineLimits::served_ = nullptr;
std::shared_future<void>* EngineLimits::release_ = nullptr;
int EngineLimits::port_ = 0;

TEST_F(EngineLimits, ManyIdleConnectionsDoNotHoldUpOtherRequests) {
  // Far more than the two handler threads: silent, mid-header and kept alive after an answer.
  std::vector<std::unique_ptr<RawConnection>> idle;
  // Of these 200 connections, 67 (i = 1, 4, ... 199) send a head without the blank line that would
  // end it; the other 133 send nothing.
  for (int i = 0; i < 200; ++i) {
    idle.push_back(std::make_unique<RawConnection>(port_));
    ASSERT_TRUE(idle.back()->connected());
    if (i % 3 == 1) idle.back()->Send("GET /api/test/ping HTTP/1.1\r\nHost: t\r\n");
  }
  for (int i = 0; i < 20; ++i) {
    idle.push_back(std::make_unique<RawConnection>(port_));
    idle.back()->Send("GET /api/test/ping HTTP/1.1\r\nHost: t\r\n\r\n");
    // Reading as far as the body proves that the request was handled, so what remains is a
    // connection kept alive with no work pending.
    ASSERT_NE(idle.back()->ReadUntil("pong", 1).find("pong"), std::string::npos);
  }
  auto client = Client();
  for (const char* path : {"/api/test/ping", "/", "/upFiles/digits.txt"}) {
    SCOPED_TRACE(path);
    auto res = client.Get(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
  }
}

TEST_F(EngineLimits, FilesAndPagesAreAnsweredWhileEveryHandlerIsBusy) {
  std::promise<void> release;
  // Shared, because several handler threads wait on the same signal.
  std::shared_future<void> released = release.get_future().share();
  release_ = &released;
  // Both handler threads, and one more request waiting in the pool's queue.
  std::vector<std::thread> blocked;
  // Sized before the threads start, so the references they capture stay valid and each thread
  // writes only its own element.
  std::vector<std::string> answers(3);
  for (std::string& answer : answers) {
    blocked.emplace_back([this, &answer] {
      // Waits 30 s instead of the usual 3 s, since no answer can come before the test has finished
      // its other requests and released the handlers.
      httplib::Client patient("127.0.0.1", port_);
      patient.set_read_timeout(30, 0);
      auto res = patient.Get("/api/test/block");
      answer = res ? res->body : "";
    });
  }
  // Gives the three requests time to reach the engine and occupy both handlers before the other
  // paths are tried.
  std::this_thread::sleep_for(200ms);
  auto client = Client();
  for (const char* path : {"/", "/login", "/upFiles/digits.txt", "/api/nothing"}) {
    SCOPED_TRACE(path);
    auto res = client.Get(path);
    ASSERT_TRUE(res);
    // The paths need not all succeed, so the status is only required not to be 500. What counts is
    // that an answer arrives within the client's 3 s while both handlers wait.
    EXPECT_NE(res->status, 500);
  }
  // Wakes both waiting handlers. The queued request runs after them and finds the future already
  // set, so its wait returns at once. The joins must come before the answers are read.
  release.set_value();
  for (std::thread& thread : blocked) thread.join();
  for (const std::string& answer : answers) EXPECT_EQ(answer, "released");
}

TEST_F(EngineLimits, AHeadSentTooSlowlyClosesTheConnection) {
  RawConnection slow(port_);
  // Stops inside a header name, so the head can't be complete and the 300 ms header timeout has to
  // end the connection.
  slow.Send("GET /api/test/ping HTTP/1.1\r\nHo");
  bool closed = false;
  std::string answer = slow.ReadToEnd(&closed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(answer.find("pong"), std::string::npos);
}

TEST_F(EngineLimits, MalformedRequestsAreRefusedAtOnce) {
  struct Case {
    const char* name;
    std::string request;
    const char* status;
  };
  // Has no closing blank line, so each case can add its own header and then end the head.
  const std::string post = "POST /api/test/echo HTTP/1.1\r\nHost: t\r\n";
  // The body over the limit is announced but not sent, so the refusal has to come from the
  // declared length alone. Both oversized heads carry 5000 characters against a limit of 4096. The
  // last request contains zero bytes, so its length is passed explicitly; otherwise the string
  // would end at the first of them.
  const Case cases[] = {
      {"negative length", post + "Content-Length: -5\r\n\r\nabc", "400"},
      {"unreadable length", post + "Content-Length: 12x\r\n\r\nabc", "400"},
      {"broken chunk", post + "Transfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n", "400"},
      {"body over the limit", post + "Content-Length: 2000000\r\n\r\n", "413"},
      {"head over the limit",
       "GET /api/test/ping HTTP/1.1\r\nHost: t\r\nX-Big: " + std::string(5000, 'a') + "\r\n\r\n",
       "431"},
      {"target over the limit", "GET /" + std::string(5000, 'a') + " HTTP/1.1\r\n\r\n", "431"},
      {"unknown version", "GET /api/test/ping HTTP/3.0\r\nHost: t\r\n\r\n", "505"},
      {"not http", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15), "400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection(port_);
    connection.Send(c.request);
    bool closed = false;
    std::string answer = connection.ReadToEnd(&closed);
    // 13 characters cover "HTTP/1.1 ", the three digits and the space after them. The request with
    // an unknown version is answered as HTTP/1.1 too.
    EXPECT_EQ(answer.substr(0, 13), std::string("HTTP/1.1 ") + c.status + " ") << answer;
    EXPECT_TRUE(closed);
  }
}

TEST_F(EngineLimits, FormBodiesOfAnySizeReachTheSteps) {
  std::string text(64 * 1024, 'x');
  // A distinct tail, so a value cut short can't pass for the whole.
  text += "end";
  auto res = Client().Post("/api/test/form", "text=" + text, "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, text);

  // The same field sent as a multipart part: the handler reads it with FormValue in both
  // encodings.
  httplib::MultipartFormDataItems items = {{"text", text, "", ""},
                                           {"file", "file bytes", "a.txt", "text/plain"}};
  auto multipart = Client().Post("/api/test/form", items);
  ASSERT_TRUE(multipart);
  EXPECT_EQ(multipart->status, 200);
  EXPECT_EQ(multipart->body, text);
}

TEST_F(EngineLimits, AMalformedRangeIsAnsweredByOurStepsWithCors) {
  auto client = Client();
  // Three ways to be malformed: no numbers, an end before the start, and a unit other than bytes.
  for (const char* range : {"bytes=abc", "bytes=5-1", "items=0-1"}) {
    SCOPED_TRACE(range);
    auto file = client.Get("/upFiles/digits.txt", {{"Range", range}});
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 416);
    EXPECT_EQ(file->get_header_value("Content-Range"), "bytes */10");
    EXPECT_EQ(file->get_header_value("Access-Control-Allow-Origin"), "*");
    auto api = client.Get("/api/test/ping", {{"Range", range}});
    // The route serves no file, so the same header has no effect on it and the full answer comes
    // back.
    ASSERT_TRUE(api);
    EXPECT_EQ(api->status, 200);
    EXPECT_EQ(api->body, "pong");
    EXPECT_EQ(api->get_header_value("Access-Control-Allow-Origin"), "*");
  }
}

TEST_F(EngineLimits, LargeFilesAndPartsArriveWholeOnAKeptAliveConnection) {
  const std::string large = LargeBytes();
  httplib::Client client("127.0.0.1", port_);
  client.set_keep_alive(true);
  struct Case {
    const char* range;
    int status;
    std::string body;
  };
  // Range ends are inclusive, so 5-70004 is 70004 - 5 + 1 = 70000 bytes. "-10" means the last ten
  // bytes, and the empty string stands for a request without a Range header.
  const Case cases[] = {
      {"", 200, large},
      {"bytes=100000-", 206, large.substr(100000)},
      {"bytes=5-70004", 206, large.substr(5, 70000)},
      {"bytes=-10", 206, large.substr(large.size() - 10)},
  };
  // All requests go through one client that keeps its connection, so surplus or missing bytes in
  // one answer would upset the next; the second round repeats this after every kind of answer.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.range);
      httplib::Headers headers;
      if (*c.range) headers.emplace("Range", c.range);
      auto res = client.Get("/upFiles/large.bin", headers);
      ASSERT_TRUE(res);
      EXPECT_EQ(res->status, c.status);
      // Compared inside EXPECT_TRUE so that a failure prints the size and not megabytes of
      // content.
      EXPECT_TRUE(res->body == c.body) << res->body.size();
    }
  }
  auto head = client.Head("/upFiles/large.bin");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(large.size()));
  EXPECT_TRUE(head->body.empty());
}

TEST_F(EngineLimits, ABodyAwaitingContinueIsAskedForAndRead) {
  RawConnection connection(port_);
  connection.Send(
      "POST /api/test/echo HTTP/1.1\r\nHost: t\r\nExpect: 100-continue\r\n"
      "Content-Length: 5\r\nConnection: close\r\n\r\n");
  // The body is held back until the interim answer arrives, so an engine that waited for the body
  // without asking would fail here.
  std::string interim = connection.ReadUntil("\r\n\r\n", 1);
  EXPECT_EQ(interim.substr(0, 25), "HTTP/1.1 100 Continue\r\n\r\n");
  connection.Send("hello");
  // The request asked for Connection: close, which lets this read run to the end of the stream.
  std::string answer = interim + connection.ReadToEnd();
  EXPECT_NE(answer.find("HTTP/1.1 200 OK\r\n"), std::string::npos) << answer;
  EXPECT_NE(answer.find("\r\n\r\nhello"), std::string::npos) << answer;
}

TEST_F(EngineLimits, AKeptAliveConnectionAnswersPipelinedRequestsInOrder) {
  RawConnection connection(port_);
  // All four requests go out in one write. The first body is followed directly by the next request
  // line, so the engine must stop after exactly five bytes, and the chunks of 3 and 2 bytes must
  // join to "third".
  connection.Send(
      "POST /api/test/echo HTTP/1.1\r\nHost: t\r\nContent-Length: 5\r\n\r\nfirst"
      "GET /api/test/ping HTTP/1.1\r\nHost: t\r\n\r\n"
      "POST /api/test/echo HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n"
      "3\r\nthi\r\n2\r\nrd\r\n0\r\n\r\n"
      "GET /api/test/ping HTTP/1.0\r\n\r\n");
  bool closed = false;
  std::string answer = connection.ReadToEnd(&closed);
  EXPECT_TRUE(closed);  // HTTP/1.0 without keep-alive ends the connection
  size_t first = answer.find("\r\n\r\nfirst");
  size_t second = answer.find("\r\n\r\npong");
  size_t third = answer.find("\r\n\r\nthird");
  // Searches from just past the first "pong", as both ping answers look the same. An earlier
  // answer that is missing gives npos, the largest value, and so fails one of the order checks.
  size_t fourth = answer.find("\r\n\r\npong", second + 1);
  ASSERT_NE(fourth, std::string::npos) << answer;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_LT(third, fourth);
  EXPECT_NE(answer.find("Connection: close"), std::string::npos);
}

}  // namespace

namespace {

// The waits' timeouts on an engine of their own with short ones: a connection that says nothing
// and one kept alive after its answers close when their time is up, counted from the last
// answer, not before.
TEST(EngineTimeouts, SilentAndKeptAliveConnectionsCloseWhenTheirTimeIsUp) {
  http::EngineSetup setup = testing_support::TestEngineSetup();
  setup.options.header_timeout = std::chrono::milliseconds(400);
  setup.options.keep_alive_timeout = std::chrono::milliseconds(1500);
  setup.register_routes = [](http::Engine& engine) {
    return engine.Group("/api").Handle(
        "GET", "/test/ping", {}, [](http::Context& ctx) { ctx.Data(200, "text/plain", "pong"); });
  };
  auto served = testing_support::ServedEngine::Start(setup);
  ASSERT_NE(served, nullptr);
  using Clock = std::chrono::steady_clock;
  // Reads until the server closes and gives the milliseconds since the given moment.
  auto closed_after = [](RawConnection& connection, Clock::time_point from) {
    bool closed = false;
    connection.ReadToEnd(&closed);
    EXPECT_TRUE(closed);
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
  };

  RawConnection silent(served->port());
  const auto opened = Clock::now();
  const auto silent_for = closed_after(silent, opened);
  // The lower bound sits a little under the 400 ms timeout because the clock is read only after
  // the connection is made; the upper one leaves room for a slow machine.
  EXPECT_GE(silent_for, 350);
  EXPECT_LT(silent_for, 3000);

  RawConnection kept(served->port());
  Clock::time_point last_answer;
  // The three pauses add up to 2400 ms, more than the 1500 ms timeout, so a timer counted from the
  // first answer would close the connection midway. Each pause also exceeds the 400 ms header
  // timeout, which must not apply between requests.
  for (int i = 0; i < 4; ++i) {
    // Each request comes after more than half the keep-alive timeout: each answer starts it anew.
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ASSERT_TRUE(kept.Send("GET /api/test/ping HTTP/1.1\r\nHost: t\r\n\r\n"));
    ASSERT_NE(kept.ReadUntil("pong", 1).find("pong"), std::string::npos) << "request " << i;
    // Taken after the answer is read, slightly later than the server's own start of the wait,
    // hence a lower bound of 1300 for a timeout of 1500.
    last_answer = Clock::now();
  }
  const auto kept_for = closed_after(kept, last_answer);
  EXPECT_GE(kept_for, 1300);
  EXPECT_LT(kept_for, 4000);
}

}  // namespace
