/*
 * Tests whether a TCP port accepts connections by resolving the host and trying its addresses in
 * turn until one connects. A single deadline, fixed before name resolution, is shared by the
 * attempts, so a slow address leaves less time for the next.
 */
#include "platform/port_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// The socket is non-blocking, so connect returns at once and poll does the waiting, bounded by the
// deadline.
bool ConnectsWithin(const addrinfo& address, std::chrono::steady_clock::time_point deadline) {
  int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                  address.ai_protocol);
  if (fd < 0) return false;
  bool open = false;
  if (connect(fd, address.ai_addr, address.ai_addrlen) == 0) {
    open = true;
  } else if (errno == EINPROGRESS) {
    while (true) {
      // Computed anew on each pass, so a signal that interrupts poll doesn't extend the wait.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd, POLLOUT, 0};
      int ready = poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready > 0) {
        // A refused connection also wakes poll; SO_ERROR tells it from an established one.
        int error = 0;
        socklen_t len = sizeof error;
        open = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
      }
      break;
    }
  }
  close(fd);
  return open;
}

}  // namespace

std::string JoinHostPort(const std::string& host, int64_t port) {
  // "::1" with port 6379 gives "[::1]:6379".
  if (host.find(':') != std::string::npos) return "[" + host + "]:" + std::to_string(port);
  return host + ":" + std::to_string(port);
}

bool IsPortOpen(const std::string& host, int64_t port, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  // A null host makes the resolver give the loopback addresses.
  if (getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found) != 0) {
    return false;
  }
  bool open = false;
  for (addrinfo* a = found; a != nullptr && !open; a = a->ai_next) {
    if (std::chrono::steady_clock::now() >= deadline) break;
    open = ConnectsWithin(*a, deadline);
  }
  freeaddrinfo(found);
  return open;
}

}  // namespace platform
