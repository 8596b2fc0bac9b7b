#pragma once
// Whether a TCP server answers on an address.

#include <chrono>
#include <cstdint>
#include <string>

namespace platform {

// "host:port", the host in square brackets when it holds a colon (an IPv6 address).
std::string JoinHostPort(const std::string& host, int64_t port);

// True when a TCP connection to host:port succeeds within timeout; the connection is closed at
// once. Host names are resolved; every address is tried within the same time budget.
bool IsPortOpen(const std::string& host, int64_t port, std::chrono::milliseconds timeout);

}  // namespace platform
