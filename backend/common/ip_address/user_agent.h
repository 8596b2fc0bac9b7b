#pragma once
// Names of the browser and the operating system in a User-Agent text, for the sign-in record,
// the login log and the operation log.

#include <string>
#include <string_view>

namespace ip_address {

struct UserAgentInfo {
  std::string browser;  // "Chrome 120", "Edge 120", "Firefox 121", "Safari 17", ...
  std::string os;       // "Windows 10", "Mac OS X 10.15.7", "Android 13", "iOS 17.1", ...
};

// An empty text names nothing. An unknown client is named by its first product token
// ("curl 8"); an operating system that cannot be told is "Unknown".
UserAgentInfo ParseUserAgent(std::string_view user_agent);

}  // namespace ip_address
