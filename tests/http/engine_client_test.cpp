// The engine's own steps over real HTTP: the web-client host, CORS, the not-found answer, the
// router's matching through a group, recovery from a failing handler, and answers of every size
// on one kept connection.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/middleware/cors.h"
#include "framework/http/content_type.h"
#include "framework/http/server.h"
#include "framework/http/web_fs.h"
#include "support/engine_test_support.h"
#include "support/raw_connection.h"
#include "support/test_paths.h"

namespace {

// Far more than a socket takes at once, different at every place.
std::string BigBody() {
  // The product wraps at 32 bits: i = 1 gives 2654435761 and i = 2 gives 1013904226. The
  // multiplier is odd, so different i give different numbers, and a lost or swapped part shows.
  // Each call builds the same text, which lets the test compare with a fresh copy.
  std::string body;
  for (uint32_t i = 0; body.size() < 8 * 1024 * 1024; ++i) body += std::to_string(i * 2654435761u);
  return body;
}

constexpr const char* kIndex = "<!DOCTYPE html><title>entry</title>";
constexpr const char* kScript = "console.log(1);";
constexpr const char* kStyle = "body{}";
// The length is passed because the text holds a zero byte, where the constructor without a length
// would stop.
const std::string kGzip("\x1f\x8b\x08\x00gz", 7);
constexpr const char* kHtml = "text/html; charset=utf-8";

const std::pair<const char*, const char*> kCorsHeaders[] = {
    {"Access-Control-Allow-Origin", "*"},
    {"Access-Control-Allow-Methods", "POST, GET, OPTIONS, PUT, DELETE, UPDATE"},
    {"Access-Control-Allow-Headers",
     "Origin, X-Requested-With, Content-Type, Accept, Authorization, isToken, repeatSubmit, "
     "interval, noErrorHandler"},
    {"Access-Control-Expose-Headers",
     "Content-Length, Access-Control-Allow-Origin, Access-Control-Allow-Headers, Cache-Control, "
     "Content-Language, Content-Type"},
    {"Access-Control-Allow-Credentials", "true"},
};

// Counts each header as well as comparing it: a row below "/api" passes the CORS step for the
// engine and again for the group, and a second pass that appended would give a count of 2. The
// result must hold an answer, so callers assert that first.
void ExpectCorsHeaders(const httplib::Result& res) {
  for (const auto& [name, value] : kCorsHeaders) {
    SCOPED_TRACE(name);
    EXPECT_EQ(res->get_header_value_count(name), 1u);
    EXPECT_EQ(res->get_header_value(name), value);
  }
}

// The engine as the server builds it, over a small client tree and a few test rows below "/api".
class EngineClient : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The fixture owns the tree and the engine setup gets the bare pointer, so it has to live as
    // long as the server.
    tree_ = new http::WebFs({{"index.html", kIndex},
                             {"favicon.ico", "ico"},
                             {"static/js/app.js", kScript},
                             {"static/js/app.js.gz", kGzip},
                             {"static/css/app.css", kStyle},
                             {"static/img/Logo.PNG", "png"}});
    http::EngineSetup setup = testing_support::TestEngineSetup();
    setup.web_fs = tree_;
    setup.register_routes = [](http::Engine& engine) -> common::Status {
      auto api = engine.Group("/api");
      // Steps apply to the rows added after them, so this stands before the first Handle call.
      api.Use(middleware::Cors());
      // Makes a handler that answers a fixed body. The body is captured by value because the
      // handler is called long after this function has returned.
      auto text = [](std::string body) {
        return [body](http::Context& ctx) { ctx.Data(200, "text/plain", body); };
      };
      RETURN_IF_ERROR(api.Handle("GET", "/test/ping", {}, text("pong")));
      RETURN_IF_ERROR(api.Handle("GET", "/test/throw", {},
                                 [](http::Context&) -> void { throw std::runtime_error("boom"); }));
      // An int is not a std::exception, so recovery that catches that type alone would miss this
      // one.
      RETURN_IF_ERROR(api.Handle("GET", "/test/throw-int", {}, [](http::Context&) { throw 42; }));
      RETURN_IF_ERROR(api.Handle("GET", "/test/items/:id", {}, [](http::Context& ctx) {
        ctx.Data(200, "text/plain", "item " + ctx.Param("id"));
      }));
      // The parameter has another name than in the GET row at the same place; each row reads it
      // under its own name.
      RETURN_IF_ERROR(api.Handle("DELETE", "/test/items/:ids", {}, [](http::Context& ctx) {
        ctx.Data(200, "text/plain", "remove " + ctx.Param("ids"));
      }));
      // Shares "clearAll" with what the parameter row above can match, which gives the matching
      // test its fallback case.
      RETURN_IF_ERROR(api.Handle("DELETE", "/test/items/clearAll/all", {}, text("clear all")));
      RETURN_IF_ERROR(api.Handle("GET", "/test/list/", {}, text("slash")));
      RETURN_IF_ERROR(api.Handle("GET", "/test/big", {}, text(BigBody())));
      RETURN_IF_ERROR(api.Handle("POST", "/test/echo", {}, [](http::Context& ctx) {
        ctx.Data(200, "text/plain", ctx.Body());
      }));
      // A step appended later reaches only the rows added after it.
      api.Use([](http::Context& ctx) { ctx.SetHeader("X-Group-Step", "1"); });
      http::Handler gate = [](http::Context& ctx) { ctx.SetHeader("X-Gate", "1"); };
      RETURN_IF_ERROR(api.Handle("GET", "/test/gated", {gate}, text("gated")));
      return common::Ok();
    };
    served_ = testing_support::ServedEngine::Start(setup);
    ASSERT_NE(served_, nullptr);
  }

  // The server goes first, since it still holds the pointer to the tree.
  static void TearDownTestSuite() {
    served_.reset();
    delete tree_;
  }

  httplib::Client Client() const { return served_->Client(); }

  static inline http::WebFs* tree_ = nullptr;
  static inline std::unique_ptr<testing_support::ServedEngine> served_;
};

TEST_F(EngineClient, ClientPathsAnswerTheEntryPage) {
  // Paths without a file of exactly that name, among them a missing script and doubled slashes,
  // get the entry page with status 200 so that the client's own router can handle them. "/api"
  // without a closing slash belongs here too, while "/api/" answers 404.
  const char* paths[] = {"/",       "/login",       "/index",
                         "/static", "/static/",     "/static/js/missing.js",
                         "/api",    "//index.html", "/static//js/app.js"};
  auto client = Client();
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    auto res = client.Get(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), kHtml);
    EXPECT_EQ(res->body, kIndex);
  }
  // The method is not looked at.
  auto res = client.Post("/login", "x", "text/plain");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, kIndex);
}

TEST_F(EngineClient, ClientFilesCarryTheirMediaType) {
  // The body is a std::string and not a char pointer because the gzip sample contains a zero byte.
  struct Case {
    const char* path;
    const char* type;
    std::string body;
  };
  const Case cases[] = {
      {"/index.html", kHtml, kIndex},
      {"/static/js/app.js", "text/javascript; charset=utf-8", kScript},
      {"/static/css/app.css", "text/css; charset=utf-8", kStyle},
      {"/static/img/Logo.PNG", "image/png", "png"},
      {"/favicon.ico", "application/octet-stream", "ico"},
      // A twin is an ordinary file; it is never sent in place of its plain file.
      {"/static/js/app.js.gz", "application/octet-stream", kGzip},
  };
  auto client = Client();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The client offers gzip and app.js.gz lies beside app.js, so a server that swapped in packed
    // twins would be caught by the body and by the header check below.
    auto res = client.Get(c.path, {{"Accept-Encoding", "gzip, br"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), c.type);
    EXPECT_EQ(res->body, c.body);
    EXPECT_FALSE(res->has_header("Content-Encoding"));
    EXPECT_FALSE(res->has_header("Cache-Control"));
    EXPECT_FALSE(res->has_header("ETag"));
    EXPECT_FALSE(res->has_header("Last-Modified"));
  }
}

TEST_F(EngineClient, UnmatchedPathsGetThePlainNotFoundAnswer) {
  struct Case {
    const char* method;
    const char* path;
  };
  // "/a..b" is refused although its dots do not form a parent step: two dots in a row are enough,
  // where another unknown path would get the entry page.
  const Case cases[] = {
      {"GET", "/a..b"},
      {"GET", "/static/../index.html"},
      {"GET", "/api/"},
      {"GET", "/api/nothing"},
      {"POST", "/api/test/ping"},  // a path with a row for another method only: no 405
      {"DELETE", "/api/test/ping"},
      {"PUT", "/api/test/items/7"},
      {"GET", "/api/test/list"},   // the row has a closing "/"
      {"GET", "/api/TEST/ping"},   // letter case counts
      {"HEAD", "/api/test/ping"},  // rows answer only the methods they name
      {"POST", "/upFiles/a.png"},  // the static folders answer GET and HEAD only
  };
  auto client = Client();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    // The request is built by hand because the method varies from case to case.
    httplib::Request req;
    req.method = c.method;
    req.path = c.path;
    auto res = client.send(req);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain");
    // An answer to HEAD carries no body, so there is no text to compare.
    if (std::string(c.method) != "HEAD") {
      EXPECT_EQ(res->body, "404 page not found");
    }
    ExpectCorsHeaders(res);
  }
}

// Unknown paths and static folders are included on purpose: the CORS step answers before any row
// is looked up, so "/api/nothing" gives 204 here and 404 for GET.
TEST_F(EngineClient, OptionsIsAnsweredByTheCorsStepEverywhere) {
  const char* paths[] = {"/api/login", "/", "/api/test/ping", "/upFiles/a.png", "/api/nothing"};
  auto client = Client();
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    auto res = client.Options(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 204);
    EXPECT_TRUE(res->body.empty());
    ExpectCorsHeaders(res);
    EXPECT_FALSE(res->has_header("X-Group-Step"));
  }
}

// The step runs for the engine and again for the group; the helper's count of 1 per header shows
// that the second run replaces the values instead of adding to them.
TEST_F(EngineClient, GroupRowsRunTheCorsStepOnceMore) {
  auto res = Client().Get("/api/test/ping");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "pong");
  ExpectCorsHeaders(res);
}

// The ping row was added before the extra group step and the gated row after it. The gated answer
// carries both headers, so the group's steps and the row's own gate all ran before the handler.
TEST_F(EngineClient, RowsKeepTheGroupStepsTheyWereAddedWith) {
  auto client = Client();
  auto early = client.Get("/api/test/ping");
  ASSERT_TRUE(early);
  EXPECT_FALSE(early->has_header("X-Group-Step"));
  auto late = client.Get("/api/test/gated");
  ASSERT_TRUE(late);
  EXPECT_EQ(late->body, "gated");
  EXPECT_EQ(late->get_header_value("X-Group-Step"), "1");
  EXPECT_EQ(late->get_header_value("X-Gate"), "1");
}

TEST_F(EngineClient, FixedSegmentsWinAndFallBackToParameters) {
  struct Case {
    const char* method;
    const char* path;
    const char* body;
  };
  // "clearAll" first follows the fixed segment, finds no row ending there and falls back to the
  // parameter, giving "remove clearAll"; with "/all" behind it the fixed row wins. "1,2" is one
  // segment and arrives unsplit.
  const Case cases[] = {
      {"GET", "/api/test/items/7", "item 7"},
      {"DELETE", "/api/test/items/1,2", "remove 1,2"},
      {"DELETE", "/api/test/items/clearAll", "remove clearAll"},
      {"DELETE", "/api/test/items/clearAll/all", "clear all"},
      {"GET", "/api/test/items/%E5%90%88%E5%90%8C", "item 合同"},  // decoded before matching
      {"GET", "/api/test/list/", "slash"},
  };
  auto client = Client();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    httplib::Request req;
    req.method = c.method;
    req.path = c.path;
    auto res = client.send(req);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, c.body);
  }
}

// After each failure an ordinary request must still succeed, so a thrown value may take down
// neither the worker nor the server. The 500 has no body, so the text "boom" does not reach the
// client, and it keeps the CORS headers so a browser can read the status.
TEST_F(EngineClient, AFailingHandlerGives500WithCorsHeadersAndTheServerGoesOn) {
  auto client = Client();
  for (const char* path : {"/api/test/throw", "/api/test/throw-int"}) {
    SCOPED_TRACE(path);
    auto res = client.Get(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    EXPECT_TRUE(res->body.empty());
    ExpectCorsHeaders(res);
    auto next = client.Get("/api/test/ping");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200);
    EXPECT_EQ(next->body, "pong");
  }
}

TEST_F(EngineClient, AnswersAreNeverCutByRangeOrCompressed) {
  std::string body(4000, 'a');  // long enough to be worth compressing
  auto client = Client();
  // By default the client unpacks an answer silently; switched off, a compressed body would show
  // up in the comparison.
  client.set_decompress(false);
  auto res =
      client.Post("/api/test/echo", {{"Range", "bytes=0-9"}, {"Accept-Encoding", "gzip, br"}}, body,
                  "text/plain");
  ASSERT_TRUE(res);
  // A server that honoured the range would answer 206 with ten bytes; here all 4000 must come
  // back.
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, body);
  EXPECT_FALSE(res->has_header("Content-Encoding"));
  EXPECT_FALSE(res->has_header("Content-Range"));
}

// One connection of a client that reads slowly: a large answer that the socket takes in parts,
// a request sent along with the first one, and many short ones after them, all answered whole and
// in order.
TEST_F(EngineClient, AnswersOfEverySizeKeepTheConnection) {
  testing_support::RawConnection connection(served_->port(), 4096);
  ASSERT_TRUE(connection.connected());
  // The next whole answer on the connection: its body.
  auto next_body = [&connection] {
    std::string answer = connection.ReadAnswer();
    size_t head_end = answer.find("\r\n\r\n");
    return head_end == std::string::npos ? "connection ended" : answer.substr(head_end + 4);
  };
  // HTTP/1.1 keeps the connection open unless told otherwise, so no Connection header is needed.
  const std::string ping = "GET /api/test/ping HTTP/1.1\r\nHost: t\r\n\r\n";
  // Both requests go out in one piece, so the second is already waiting while the large answer is
  // being written. It may neither be lost nor answered early.
  ASSERT_TRUE(connection.Send("GET /api/test/big HTTP/1.1\r\nHost: t\r\n\r\n" + ping));
  // Nothing is read for a while, so the server fills the socket and has to continue the write
  // later.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print more than 8 MB on both sides when it
  // fails.
  EXPECT_TRUE(next_body() == BigBody()) << "the large answer arrives whole";
  EXPECT_EQ(next_body(), "pong");
  // ASSERT ends the loop at the first bad answer; going on would read answers that no longer
  // belong to their requests.
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(connection.Send(ping));
    ASSERT_EQ(next_body(), "pong") << "request " << i;
  }
}

TEST(EngineListen, ABusyPortIsAnErrorValue) {
  // Holds the port during the whole loop. The second engine must fail on the same address and also
  // on the empty host, which stands for all interfaces, and the error has to name the port and the
  // system's reason.
  http::Engine first(http::EngineOptions{.worker_threads = 1});
  auto port = first.ListenOnFreePort("127.0.0.1");
  ASSERT_TRUE(port.ok()) << port.error();
  for (const char* host : {"127.0.0.1", ""}) {
    SCOPED_TRACE(host);
    http::Engine second(http::EngineOptions{.worker_threads = 1});
    auto listened = second.Listen(host, *port);
    ASSERT_FALSE(listened.ok());
    EXPECT_NE(listened.error().find(std::to_string(*port)), std::string::npos) << listened.error();
    EXPECT_NE(listened.error().find("Address already in use"), std::string::npos)
        << listened.error();
  }
}

TEST(EngineListen, AllInterfacesTakeIpv4PeersAsPlainAddresses) {
  http::Engine engine(http::EngineOptions{.worker_threads = 2});
  ASSERT_TRUE(engine
                  .Handle("GET", "/peer", {[](http::Context& ctx) {
                            ctx.Data(200, "text/plain", ctx.request().remote_addr);
                          }})
                  .ok());
  // A free port found on loopback, then taken on every interface.
  int port = 0;
  {
    // The inner block ends the probe and so frees the port before the engine listens on it.
    http::Engine probe(http::EngineOptions{.worker_threads = 1});
    auto free_port = probe.ListenOnFreePort("127.0.0.1");
    ASSERT_TRUE(free_port.ok());
    port = *free_port;
  }
  auto listened = engine.Listen("", port);
  ASSERT_TRUE(listened.ok()) << listened.error();
  // Serve blocks, so it gets a thread of its own, and the request waits until the engine reports
  // that it is running.
  std::thread server([&] { (void)engine.Serve(); });
  while (!engine.IsRunning()) std::this_thread::yield();
  auto res = httplib::Client("127.0.0.1", port).Get("/peer");
  // Stop and join come before the result is asserted: a failed ASSERT returns at once, and
  // destroying a thread that is still joinable ends the whole test program.
  engine.Stop();
  server.join();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "127.0.0.1");
}

TEST(WebFs, EmbeddedTreeHoldsTheClientFolder) {
  auto tree = http::WebFs::Embedded();
  ASSERT_TRUE(tree.ok()) << tree.error();
  auto index = (*tree)->Find("index.html");
  ASSERT_TRUE(index.has_value());
  // The embedded copy is compared byte for byte with the file in the source tree, so a client
  // folder changed after the build makes this fail.
  std::ifstream file(testing_support::SourceDir() + "/web/dist/index.html", std::ios::binary);
  std::stringstream expected;
  expected << file.rdbuf();
  EXPECT_EQ(*index, expected.str());
  // Names in the tree are relative and exact: neither the empty name nor one with a leading slash
  // finds the entry page.
  EXPECT_FALSE((*tree)->Find("").has_value());
  EXPECT_FALSE((*tree)->Find("/index.html").has_value());
}

TEST(ContentTypeByExt, FollowsTheBuiltInTable) {
  struct Case {
    const char* name;
    const char* type;
  };
  // The part after the last dot decides, in either letter case, and a dot before a slash or
  // backslash does not count. So "app.js.gz" is judged by "gz". An unknown, empty or missing
  // extension gives application/octet-stream.
  const Case cases[] = {
      {"a.PNG", "image/png"},
      {"a.b/c", "application/octet-stream"},  // the only dot is in a folder name
      {"a.b\\c", "application/octet-stream"},
      {"README", "application/octet-stream"},
      {"x.map", "application/octet-stream"},
      {"app.js", "text/javascript; charset=utf-8"},
      {"app.mjs", "text/javascript; charset=utf-8"},
      {"x.Css", "text/css; charset=utf-8"},
      {"a.htm", "text/html; charset=utf-8"},
      {"d.json", "application/json"},
      {"d.pdf", "application/pdf"},
      {"i.svg", "image/svg+xml"},
      {"i.avif", "image/avif"},
      {"i.webp", "image/webp"},
      {"m.wasm", "application/wasm"},
      {"x.xml", "text/xml; charset=utf-8"},
      {"p.jpeg", "image/jpeg"},
      {"p.jpg", "image/jpeg"},
      {"g.gif", "image/gif"},
      {"app.js.gz", "application/octet-stream"},
      {"name.", "application/octet-stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(http::ContentTypeByExt(c.name), c.type);
  }
}

TEST(BuildEngine, RefusesUnknownRunModes) {
  struct Case {
    const char* mode;
    bool ok;
  };
  // Modes are matched exactly, so a capital letter or a leading space is refused; the empty text
  // is accepted.
  const Case cases[] = {{"", true},         {"debug", true}, {"release", true}, {"test", true},
                        {"Release", false}, {"prod", false}, {" debug", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    http::EngineSetup setup;
    setup.mode = c.mode;
    setup.up_files_path = "upFiles/";
    setup.temp_pic_path = "tempPic/";
    // A setup without a client tree must still build, so a refusal here is due to the mode.
    setup.web_fs = nullptr;
    setup.options.worker_threads = 1;
    auto engine = http::BuildEngine(setup);
    EXPECT_EQ(engine.ok(), c.ok);
    if (!c.ok) {
      // The message has to quote the refused value, so that a wrong setting can be found.
      EXPECT_NE(engine.error().find(c.mode), std::string::npos) << engine.error();
    }
  }
  // The run mode belongs to the process and not to one engine. The empty text selects debug, which
  // also replaces the mode left by the loop.
  ASSERT_TRUE(http::SetRunMode("").ok());
  EXPECT_EQ(http::CurrentRunMode(), http::RunMode::kDebug);
}

TEST(BuildEngine, RefusesStaticFolderValuesThatCannotBeRoutes) {
  struct Case {
    const char* up_files;
    const char* temp_pic;
    bool ok;
  };
  // A value must leave a usable folder name once a leading "./" and the closing slash are set
  // aside. The empty text, "/" and ".." leave none, and "C:/upFiles" holds the colon that marks
  // parameters in routes. "upFiles" and "./upFiles/" come out as the same route, so the pair is
  // refused although each value alone is fine.
  const Case cases[] = {
      {"upFiles/", "tempPic/", true},    {"./upFiles", "tempPic", true},
      {"", "tempPic/", false},           {"upFiles/", "", false},
      {"/", "tempPic/", false},          {"..", "tempPic/", false},
      {"C:/upFiles", "tempPic/", false}, {"up*", "tempPic/", false},
      {"upFiles", "./upFiles/", false},  // the same route twice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.up_files) + " | " + c.temp_pic);
    http::EngineSetup setup;
    setup.up_files_path = c.up_files;
    setup.temp_pic_path = c.temp_pic;
    setup.options.worker_threads = 1;
    auto engine = http::BuildEngine(setup);
    // An engine that was built has no error to print, so the message asks for one just when
    // building failed.
    EXPECT_EQ(engine.ok(), c.ok) << (engine.ok() ? "" : engine.error());
  }
}

}  // namespace
