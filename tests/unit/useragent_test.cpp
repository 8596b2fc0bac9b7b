// Browser and operating-system names read from User-Agent texts.

#include <gtest/gtest.h>

#include "common/ip_address/user_agent.h"

namespace {

// One text often names several browsers, so the table pins which token wins. Edg, OPR, QQBrowser
// and MicroMessenger beat the Chrome token beside them, and Chrome beats Safari. HarmonyOS
// likewise beats the Android token in the same text.
TEST(UserAgent, NamesBrowserAndOperatingSystem) {
  struct {
    const char* ua;
    const char* browser;
    const char* os;
  } cases[] = {
      {"", "", ""},
      {"   ", "", ""},
      {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/120.0.0.0 Safari/537.36",
       "Chrome 120", "Windows 10"},
      {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/120.0.0.0 Safari/537.36 Edg/120.0.2210.91",
       "Edge 120", "Windows 10"},
      {"Mozilla/5.0 (Windows NT 6.1; WOW64; rv:115.0) Gecko/20100101 Firefox/115.0", "Firefox 115",
       "Windows 7"},
      {"Mozilla/5.0 (Windows NT 6.3; Trident/7.0; rv:11.0) like Gecko", "Internet Explorer 11",
       "Windows 8.1"},
      {"Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; Trident/4.0)", "Internet Explorer 8",
       "Windows XP"},
      {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
       "Version/17.1 Safari/605.1.15",
       "Safari 17", "Mac OS X 10.15.7"},
      {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_1_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, "
       "like Gecko) Version/17.1.2 Mobile/15E148 Safari/604.1",
       "Safari 17", "iOS 17.1.2"},
      {"Mozilla/5.0 (iPad; CPU OS 16_6 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
       "CriOS/119.0.6045.169 Mobile/15E148 Safari/604.1",
       "Chrome 119", "iOS 16.6"},
      {"Mozilla/5.0 (Linux; Android 13; SM-S9180) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/116.0.0.0 Mobile Safari/537.36",
       "Chrome 116", "Android 13"},
      {"Mozilla/5.0 (Linux; Android 12; V2171A) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Version/4.0 Chrome/101.0.4951.74 Mobile Safari/537.36 MicroMessenger/8.0.44",
       "WeChat 8", "Android 12"},
      {"Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/70.0.3538.25 Safari/537.36 Core/1.70.3877.400 QQBrowser/10.8.4506.400",
       "QQBrowser 10", "Windows 10"},
      {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/119.0.0.0 "
       "Safari/537.36 OPR/105.0.0.0",
       "Opera 105", "Linux"},
      {"Mozilla/5.0 (X11; Ubuntu; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0",
       "Firefox 120", "Ubuntu"},
      {"Mozilla/5.0 (X11; CrOS x86_64 14541.0.0) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/118.0.0.0 Safari/537.36",
       "Chrome 118", "Chrome OS"},
      {"Mozilla/5.0 (Linux; Android 12; HarmonyOS; NOH-AN00) AppleWebKit/537.36 (KHTML, like "
       "Gecko) Chrome/99.0.4844.88 Mobile Safari/537.36",
       "Chrome 99", "HarmonyOS"},
      {"curl/8.4.0", "curl 8", "Unknown"},
      {"PostmanRuntime/7.36.0", "PostmanRuntime 7", "Unknown"},
      {"Go-http-client/1.1", "Go-http-client 1", "Unknown"},
  };
  // Empty or blank text gives two empty names, while a client that names no system, such as
  // curl/8.4.0, gives "Unknown" for the system only.
  for (const auto& c : cases) {
    // The trace prints the User-Agent text with a failure, since the rows share the same two
    // checks below.
    SCOPED_TRACE(c.ua);
    ip_address::UserAgentInfo info = ip_address::ParseUserAgent(c.ua);
    EXPECT_EQ(info.browser, c.browser);
    EXPECT_EQ(info.os, c.os);
  }
}

}  // namespace
