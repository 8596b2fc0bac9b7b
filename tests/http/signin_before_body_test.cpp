// A request's route and sign-in token are judged on its head, before its body is read: without a
// valid token, or without a route, it is answered at once and its body never stored; the public
// rows take small bodies only; a signed-in upload sent in chunks still reaches its route whole,
// through the temporary body file.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/token/jwt_codec.h"
#include "config/config.h"
#include "support/api_test_support.h"
#include "support/raw_connection.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::RawConnection;

constexpr const char* kGatedRoute = "/api/system/user";
// 65536 bytes; a body of exactly this size is accepted and one byte more is refused.
constexpr size_t kPublicMax = 64 * 1024;

int Port() { return testing_support::ApiServer::Get().port(); }

// Bodies this process holds in unnamed files of the spill folder (the server runs in it).
int OpenBodyFiles() {
  // Link targets in /proc are absolute and hold no "." or ".." parts, so the configured folder is
  // normalised before the prefix comparison.
  const std::string folder = fs::path(config::Data().zdsoft.temp_path).lexically_normal().string();
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    // A descriptor can be closed between listing the folder and reading its link; such an entry is
    // skipped instead of throwing.
    std::error_code ec;
    std::string target = fs::read_symlink(entry.path(), ec).string();
    // For a file already unlinked, Linux adds " (deleted)" to the target, so the name is searched
    // for and not compared in full.
    if (!ec && target.rfind(folder, 0) == 0 && target.find("/body_") != std::string::npos) ++count;
  }
  return count;
}

// Writes the size in hex, as chunked encoding requires: 40000 bytes start with "9c40". Empty input
// would produce the size 0 that ends a body, and the sender adds that last chunk itself.
std::string Chunk(const std::string& bytes) {
  std::ostringstream out;
  out << std::hex << bytes.size() << "\r\n" << bytes << "\r\n";
  return out.str();
}

// A refusal with an unread body carries this header and the reference answer does not, so it is
// cut out before the two are compared. The line is removed from the head alone; the same text in a
// body would stay.
std::string WithoutConnectionClose(std::string answer) {
  const std::string line = "Connection: close\r\n";
  size_t at = answer.find(line);
  if (at != std::string::npos && at < answer.find("\r\n\r\n")) answer.erase(at, line.size());
  return answer;
}

// "POST path" with these headers (each ending in CRLF), no body yet.
std::string Head(const std::string& path, const std::string& headers) {
  return "POST " + path + " HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\n" + headers +
         "\r\n";
}

class SigninBeforeBody : public ::testing::Test {
 protected:
  // Fetched once for the suite, because signing in for each test is not needed.
  static void SetUpTestSuite() { admin_token_ = testing_support::SharedAdmin().token(); }
  static inline std::string admin_token_;
};

TEST_F(SigninBeforeBody, AGatedRouteWithoutAValidTokenIsAnsweredBeforeItsBody) {
  ASSERT_FALSE(admin_token_.empty());
  token::SysUserClaim claims{"0123456789abcdef", token::kIssuer, {token::kAudience}, 0, 0};
  // Signed before the times are moved below, and with a different key.
  auto foreign = token::SignClaims(claims, "some-other-secret");
  // Starts an hour from now and is signed with the real secret, so the time is the one thing wrong
  // with it.
  claims.not_before = claims.issued_at = std::time(nullptr) + 3600;
  auto not_yet = token::SignClaims(claims, config::Data().token.secret);
  ASSERT_TRUE(foreign.ok() && not_yet.ok());
  std::string forged = admin_token_;
  // Changes one character inside the signature, the last part of the token. The very last
  // character could hold unused base64 bits and decode to the same bytes, so one further in is
  // taken; swapping A and B guarantees a difference.
  char& changed = forged[forged.size() - 10];
  changed = changed == 'A' ? 'B' : 'A';
  struct Token {
    const char* name;
    std::string header;
  };
  const Token tokens[] = {
      {"no token", ""},
      {"not a token", "Authorization: Bearer abc.def.ghi\r\n"},
      {"signature changed", "Authorization: Bearer " + forged + "\r\n"},
      {"signed with another key", "Authorization: Bearer " + *foreign + "\r\n"},
      {"not valid yet", "Authorization: Bearer " + *not_yet + "\r\n"},
  };
  // The counted bodies announce 200 MiB, and not one body byte is sent. An answer therefore proves
  // that the server did not wait for the body. With Expect, the refusal has to come in place of
  // "100 Continue".
  const std::pair<const char*, std::string> bodies[] = {
      {"counted", "Content-Length: 209715200\r\n"},
      {"chunked", "Transfer-Encoding: chunked\r\n"},
      {"counted, expecting 100-continue", "Content-Length: 209715200\r\nExpect: 100-continue\r\n"},
  };
  for (const Token& token : tokens) {
    // Today's answer of the same request with an empty body.
    RawConnection reference(Port());
    reference.Send(Head(kGatedRoute, token.header + "Content-Length: 0\r\n"));
    const std::string expected = reference.ReadAnswer();
    ASSERT_NE(expected.find("\"code\":401"), std::string::npos) << expected;
    for (const auto& [body_name, body_headers] : bodies) {
      SCOPED_TRACE(std::string(token.name) + ", " + body_name);
      RawConnection connection(Port());
      ASSERT_TRUE(connection.Send(Head(kGatedRoute, token.header + body_headers)));
      std::string answer = connection.ReadAnswer();
      EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << answer;
      // Apart from the closing header, the refusal is byte for byte the answer that an empty body
      // gets.
      EXPECT_EQ(WithoutConnectionClose(answer), expected);
      bool closed = false;
      // Nothing may follow the answer, and the server has to close: the unread body would
      // otherwise be taken for the next request on this connection.
      EXPECT_EQ(connection.ReadToEnd(&closed), "");
      EXPECT_TRUE(closed);
    }
  }
  EXPECT_EQ(OpenBodyFiles(), 0);
}

// Head and body are sent together. The second request on the same connection can be understood
// only if exactly the body's bytes were dropped; leftovers would be read as its first line.
TEST_F(SigninBeforeBody, AShortBodyBehindARefusedHeadIsDroppedAndTheConnectionKept) {
  RawConnection connection(Port());
  const std::string body = R"({"userName":"x"})";
  connection.Send(Head(kGatedRoute, "Content-Length: " + std::to_string(body.size()) + "\r\n") +
                  body);
  EXPECT_NE(connection.ReadAnswer().find("\"code\":401"), std::string::npos);
  connection.Send("GET /api/captchaImage HTTP/1.1\r\nHost: t\r\n\r\n");
  std::string next = connection.ReadAnswer();
  EXPECT_EQ(next.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << next.substr(0, 200);
  EXPECT_NE(next.find("\"code\":200"), std::string::npos) << next.substr(0, 200);
}

// The rest of a refused body is dropped as it comes; a client that stops sending part way keeps
// no other connection waiting (each I/O thread serves many of them).
TEST_F(SigninBeforeBody, AClientThatStopsInTheDroppedBodyHoldsUpNoOne) {
  RawConnection stalled(Port());
  // Sends 32 KiB of the announced 200 MiB and then stays silent with the connection open.
  ASSERT_TRUE(stalled.Send(Head(kGatedRoute, "Content-Length: 209715200\r\n") +
                           std::string(32 * 1024, 'x')));
  EXPECT_NE(stalled.ReadAnswer().find("\"code\":401"), std::string::npos);
  // Gives the server time to start dropping the body before the other connections arrive.
  std::this_thread::sleep_for(200ms);
  // Twice the number of cores, so that with about one I/O thread per core the thread of the
  // stalled client should get new connections as well. hardware_concurrency may return 0, hence
  // the lower bound of 1.
  const unsigned others = 2 * std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < others; ++i) {
    RawConnection connection(Port());
    connection.Send("GET /api/captchaImage HTTP/1.1\r\nHost: t\r\n\r\n");
    std::string answer = connection.ReadAnswer();
    ASSERT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << "connection " << i;
  }
}

TEST_F(SigninBeforeBody, ARequestForNoRouteIsAnswered404BeforeItsBody) {
  for (const char* body_headers :
       {"Content-Length: 209715200\r\n", "Transfer-Encoding: chunked\r\n"}) {
    SCOPED_TRACE(body_headers);
    RawConnection connection(Port());
    // No token is sent either, so this also shows that an unknown route gets 404 and not 401.
    ASSERT_TRUE(connection.Send(Head("/api/no/such/route", body_headers)));
    std::string answer = connection.ReadAnswer();
    EXPECT_EQ(answer.rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("\r\n\r\n404 page not found"), std::string::npos) << answer;
    bool closed = false;
    connection.ReadToEnd(&closed);
    EXPECT_TRUE(closed);
  }
  EXPECT_EQ(OpenBodyFiles(), 0);
}

TEST_F(SigninBeforeBody, ThePublicRowsTakeAtMost64KiBOfBody) {
  struct Case {
    const char* name;
    size_t size;
    bool chunked;
    bool refused;
  };
  const Case cases[] = {
      {"counted, at the limit", kPublicMax, false, false},
      {"counted, beyond", kPublicMax + 1, false, true},
      {"chunked, at the limit", kPublicMax, true, false},
      {"chunked, beyond", kPublicMax + 1, true, true},
  };
  for (const char* path : {"/api/login", "/api/captchaImage"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(path) + ", " + c.name);
      // A JSON object padded with blanks to the size.
      std::string body = "{}" + std::string(c.size - 2, ' ');
      std::string method = std::string(path) == "/api/login" ? "POST" : "GET";
      std::string head = method + " " + path + " HTTP/1.1\r\nHost: t\r\n";
      RawConnection connection(Port());
      if (c.chunked) {
        // Cut at 40000, so 65536 bytes travel as 40000 + 25536. Neither chunk exceeds the limit
        // alone, so the refusal one byte further depends on adding up the chunks.
        connection.Send(head + "Transfer-Encoding: chunked\r\n\r\n" + Chunk(body.substr(0, 40000)) +
                        Chunk(body.substr(40000)) + "0\r\n\r\n");
      } else if (c.refused) {
        // Refused on the head alone.
        connection.Send(head + "Content-Length: " + std::to_string(c.size) + "\r\n\r\n");
      } else {
        connection.Send(head + "Content-Length: " + std::to_string(c.size) + "\r\n\r\n" + body);
      }
      std::string answer = connection.ReadAnswer();
      if (c.refused) {
        EXPECT_EQ(answer.rfind("HTTP/1.1 413 Payload Too Large\r\n", 0), 0u) << answer;
      } else {
        // This is the HTTP status: the body was let through to the route, whatever code the route
        // puts in its JSON.
        EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer.substr(0, 200);
      }
    }
  }
}

TEST_F(SigninBeforeBody, AChunkedUploadOf5MiBGoesThroughTheBodyFile) {
  std::string content(5 << 20, '\0');
  // A varying pattern instead of zeros, so that a lost, repeated or swapped piece changes the
  // content.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 131) >> 3);
  const std::string boundary = "----chunkedUploadBoundary";
  const std::string body =
      "--" + boundary +
      "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"big.bin\"\r\n"
      "Content-Type: application/octet-stream\r\n\r\n" +
      content + "\r\n--" + boundary + "--\r\n";

  httplib::Client client("127.0.0.1", Port());
  client.set_read_timeout(30, 0);
  client.set_write_timeout(30, 0);
  int spilled_while_sent = 0;
  auto answer = client.Post(
      "/api/files/contract/uploadAttachment", {{"Authorization", "Bearer " + admin_token_}},
      [&](size_t offset, httplib::DataSink& sink) {
        // The library calls this again with the offset reached so far; done() writes the end of
        // the chunked body.
        if (offset >= body.size()) {
          sink.done();
          return true;
        }
        // Past the first 2 MiB the server holds the body in a file, not in memory.
        if (offset >= (2u << 20) && spilled_while_sent == 0) {
          // Holds the upload back for up to 4 seconds (400 times 10 ms) until the body file is
          // seen. Once it has been seen the count is no longer 0, and later calls go straight to
          // sending.
          for (int i = 0; i < 400 && (spilled_while_sent = OpenBodyFiles()) == 0; ++i)
            std::this_thread::sleep_for(10ms);
        }
        // Sends at most 64 KiB per call, and less at the end.
        return sink.write(body.data() + offset, std::min<size_t>(64 << 10, body.size() - offset));
      },
      "multipart/form-data; boundary=" + boundary);
  ASSERT_TRUE(answer);
  EXPECT_EQ(spilled_while_sent, 1);
  auto json = nlohmann::json::parse(answer->body, nullptr, false);
  ASSERT_EQ(json.value("code", 0), 200) << answer->body.substr(0, 300);
  std::string url = json["url"];
  // The stored file has the name after the last slash of the returned address.
  fs::path stored = fs::path(config::Data().zdsoft.temp_pic_path) / url.substr(url.rfind('/') + 1);
  std::ifstream in(stored, std::ios::binary);
  std::stringstream copy;
  copy << in.rdbuf();
  // Compared inside EXPECT_TRUE so that a failure prints the size and not 5 MiB of bytes.
  EXPECT_TRUE(copy.str() == content) << copy.str().size();
  fs::remove(stored);
  // The answer can arrive before the server has closed its body file, so this waits up to 2
  // seconds (200 times 10 ms) before the final count.
  for (int i = 0; i < 200 && OpenBodyFiles() > 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(OpenBodyFiles(), 0);
}

}  // namespace
