#pragma once
// The client address of a request, as the logs and the sign-in records keep it.

#include <string>
#include <string_view>

namespace utils {

// The client address from, in this order of trust: the first item of "X-Forwarded-For"
// (trimmed), "X-Real-IP" (as sent), the connection's remote address. "::1" becomes
// "127.0.0.1"; nothing at all gives "未知IP". Each argument is empty when absent; the remote
// address is in host:port form ("[::1]:51000" for IPv6, see JoinHostPort).
std::string GetClientIP(std::string_view remote_addr, std::string_view forwarded_for,
                        std::string_view real_ip);

// The host of a host:port text: inside the brackets of "[fe80::1%eth0]:80", before the last ":"
// of "192.168.1.5:53012", or the whole text when it has no ":".
std::string ExtractIPFromAddr(std::string_view addr);

// host:port, with the host in brackets when it contains ":" (an IPv6 address).
std::string JoinHostPort(std::string_view host, int port);

}  // namespace utils
