// Outbound GET requests against a small HTTP server on loopback.

#include "common/curl/curl.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// Listens on a loopback port the system picks, on a thread of its own. The constructor waits until
// the server is running, so a test may send its first request as soon as the object exists.
class FakeServer {
 public:
  FakeServer() {
    server_.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
      // A target without "?" starts the substring at its own length, which gives an empty query.
      // Otherwise the "?" is kept as the first character.
      std::string query = req.target.substr(
          req.target.find('?') == std::string::npos ? req.target.size() : req.target.find('?'));
      res.set_content(
          query + "|" + req.get_header_value("Referer") + "|" + req.get_header_value("User-Agent"),
          "text/plain");
    });
    server_.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("<html>服务器错误</html>", "text/html");
    });
    server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      // Far longer than the 100 ms the client allows in the timeout case below.
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      res.set_content("late", "text/plain");
    });
    // One request per connection, so stopping never waits on an idle keep-alive read.
    server_.set_keep_alive_max_count(1);
    // Binding comes before the thread starts, so port_ is settled by the time Url() can be called.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~FakeServer() {
    // Stopping makes listen_after_bind return. Without it the join would wait forever, and without
    // the join destroying a running std::thread would terminate the process.
    server_.stop();
    thread_.join();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// A pair from the map replaces the URL's pair of the same name, and keys come out sorted while the
// values of one key keep their order, so b=2&a=1&b=1 gives a=1&b=2&b=1. A pair with a broken
// escape such as %zz is dropped without an error.
TEST(Curl, GetUrlMergesAndSortsTheQuery) {
  struct {
    const char* url;
    std::map<std::string, std::string> query;
    const char* expected;
  } cases[] = {
      {"https://h/ws?key=K&ip=1", {}, "https://h/ws?ip=1&key=K"},
      {"https://h/ws?key=K&ip=1", {{"ip", "8.8.8.8"}}, "https://h/ws?ip=8.8.8.8&key=K"},
      {"https://h/get", {{"q", "a b/ü"}}, "https://h/get?q=a+b%2F%C3%BC"},
      {"https://h/get", {}, "https://h/get"},
      {"https://h/get?b=2&a=1&b=1", {}, "https://h/get?a=1&b=2&b=1"},
      {"https://h/get?x=%zz&y=1", {}, "https://h/get?y=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto url = curl::BuildGetUrl(c.url, c.query);
    ASSERT_TRUE(url.ok()) << url.error();
    EXPECT_EQ(*url, c.expected);
  }
  // The unclosed bracket makes the host unreadable, which fails the whole URL, unlike a bad escape
  // in the query.
  auto bad = curl::BuildGetUrl("http://[bad", {});
  ASSERT_FALSE(bad.ok());
  EXPECT_TRUE(bad.error().starts_with("parse \"http://[bad\": ")) << bad.error();
}

TEST(Curl, HeaderNamesAreCanonical) {
  EXPECT_EQ(curl::CanonicalHeaderKey("user-agent"), "User-Agent");
  EXPECT_EQ(curl::CanonicalHeaderKey("REFERER"), "Referer");
  EXPECT_EQ(curl::CanonicalHeaderKey("x-forwarded-for"), "X-Forwarded-For");
}

TEST(Curl, SendsGetWithHeadersAndRewritesTheUrl) {
  FakeServer server;
  curl::Request request;
  curl::RequestParam param{.url = server.Url("/echo?key=K"),
                           .header = {{"referer", "http://zdht.local"}, {"user-agent", "UA/1"}},
                           .query = {{"ip", "1.2.3.4"}}};
  auto body = request.Send(param);
  ASSERT_TRUE(body.ok()) << body.error();
  EXPECT_EQ(*body, "?ip=1.2.3.4&key=K|http://zdht.local|UA/1");
  // Send writes the merged URL back into the caller's param.
  EXPECT_EQ(param.url, server.Url("/echo?ip=1.2.3.4&key=K"));
}

TEST(Curl, AnErrorStatusStillAnswersItsBody) {
  FakeServer server;
  curl::RequestParam param;
  param.url = server.Url("/broken");
  // A status of 500 counts as success here; just failures to get an answer become errors.
  auto body = curl::Request().Send(param);
  ASSERT_TRUE(body.ok()) << body.error();
  EXPECT_EQ(*body, "<html>服务器错误</html>");
}

TEST(Curl, TransportFailuresAreErrors) {
  // A port that was free a moment ago and has no listener now.
  int closed_port = 0;
  {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose, and getsockname then tells which port it took.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    closed_port = ntohs(addr.sin_port);
    close(fd);
  }
  curl::RequestParam refused;
  refused.url = "http://127.0.0.1:" + std::to_string(closed_port) + "/";
  auto body = curl::Request().Send(refused);
  ASSERT_FALSE(body.ok());
  EXPECT_TRUE(body.error().starts_with("Get \"http://127.0.0.1:")) << body.error();

  FakeServer server;
  curl::RequestParam slow;
  slow.url = server.Url("/slow");
  auto late = curl::Request(std::chrono::milliseconds(100)).Send(slow);
  ASSERT_FALSE(late.ok());

  curl::RequestParam bad;
  // Fails on the URL itself, so no server is needed.
  bad.url = "::not a url";
  EXPECT_FALSE(curl::Request().Send(bad).ok());
}

}  // namespace
