/*
 * Probes a real loopback port while it is listening and again after it is closed, and checks how
 * host and port are joined into one text.
 */
#include "platform/port_probe.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// A listening loopback socket on a free port.
class Listener {
 public:
  // Port 0 in the bind lets the kernel choose a free port, which getsockname then reads back.
  // Nothing calls accept: the kernel completes connections for a listening socket by itself.
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 4);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { Close(); }
  // May run twice, as the destructor calls it again after a test has closed the socket; -1 marks
  // it as done.
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(PortProbe, OpenPortAnswersAndClosedPortDoesNot) {
  Listener listener;
  EXPECT_TRUE(platform::IsPortOpen("127.0.0.1", listener.port(), 500ms));
  EXPECT_TRUE(platform::IsPortOpen("localhost", listener.port(), 500ms));
  listener.Close();
  EXPECT_FALSE(platform::IsPortOpen("127.0.0.1", listener.port(), 500ms));
}

// An IPv6 address contains colons itself, so brackets keep the port apart.
TEST(PortProbe, AddressTextBracketsIpv6Hosts) {
  struct Case {
    const char* host;
    int64_t port;
    const char* text;
  } cases[] = {
      {"127.0.0.1", 3306, "127.0.0.1:3306"},
      {"localhost", 6379, "localhost:6379"},
      {"::1", 3306, "[::1]:3306"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(platform::JoinHostPort(c.host, c.port), c.text);
  }
}

}  // namespace
