/*
 * Picks the client address of a request from its forwarding headers or, failing those, from the
 * connection, and splits or builds host:port texts. Only the connection's address goes through
 * ExtractIPFromAddr; a header value is not searched for a port.
 */
#include "common/utils/client_ip.h"

namespace utils {
namespace {

constexpr std::string_view kLoopbackV6 = "::1";
constexpr std::string_view kLoopbackV4 = "127.0.0.1";

std::string_view TrimSpace(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const size_t begin = s.find_first_not_of(kSpace);
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(kSpace) - begin + 1);
}

std::string MapLoopback(std::string_view ip) {
  return std::string(ip == kLoopbackV6 ? kLoopbackV4 : ip);
}

}  // namespace

std::string GetClientIP(std::string_view remote_addr, std::string_view forwarded_for,
                        std::string_view real_ip) {
  if (!forwarded_for.empty()) {
    // Without a comma, find gives npos and substr keeps the whole text. A blank first item falls
    // through to real_ip.
    std::string_view first = TrimSpace(forwarded_for.substr(0, forwarded_for.find(',')));
    if (!first.empty()) return MapLoopback(first);
  }
  if (!real_ip.empty()) return MapLoopback(real_ip);
  if (remote_addr.empty()) return "未知IP";
  return MapLoopback(ExtractIPFromAddr(remote_addr));
}

std::string ExtractIPFromAddr(std::string_view addr) {
  // Brackets come first because an IPv6 host has colons of its own: "[::1]:80" gives "::1".
  // Without a closing bracket the last colon decides.
  if (!addr.empty() && addr.front() == '[') {
    const size_t close = addr.find(']');
    if (close != std::string_view::npos) return std::string(addr.substr(1, close - 1));
  }
  const size_t colon = addr.rfind(':');
  if (colon != std::string_view::npos) return std::string(addr.substr(0, colon));
  return std::string(addr);
}

std::string JoinHostPort(std::string_view host, int port) {
  std::string out;
  if (host.find(':') != std::string_view::npos) {
    out = "[" + std::string(host) + "]";
  } else {
    out = std::string(host);
  }
  return out + ":" + std::to_string(port);
}

}  // namespace utils
