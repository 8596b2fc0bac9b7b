/*
 * Turns a User-Agent text into a browser name with its major version and an operating system name
 * by searching for known substrings. ParseUserAgent skips leading blanks and hands the same text
 * to Browser and Os, which work independently of each other. Both return at the first match, so
 * the order of their tests decides the result. Matching is case-sensitive, and no state is kept
 * between calls.
 */
#include "common/ip_address/user_agent.h"

#include <algorithm>

namespace ip_address {

namespace {

bool Contains(std::string_view text, std::string_view what) {
  return text.find(what) != std::string_view::npos;
}

// The version text right after `token` up to the first character that is not a digit, "." or
// "_" ("120.0.6099.71" after "Chrome/").
std::string VersionAfter(std::string_view text, std::string_view token) {
  // A missing token and a token with no digit after it both give an empty version; the callers
  // then use the bare name.
  size_t at = text.find(token);
  if (at == std::string_view::npos) return "";
  size_t begin = at + token.size(), end = begin;
  while (end < text.size() &&
         ((text[end] >= '0' && text[end] <= '9') || text[end] == '.' || text[end] == '_'))
    ++end;
  return std::string(text.substr(begin, end - begin));
}

std::string Major(std::string_view version) {
  // Without a separator find_first_of gives npos, and substr keeps the whole text: "120.0.6099.71"
  // becomes "120", "17" stays "17".
  size_t end = version.find_first_of("._");
  return std::string(version.substr(0, end));
}

std::string Named(std::string_view name, std::string_view version) {
  std::string major = Major(version);
  return major.empty() ? std::string(name) : std::string(name) + " " + major;
}

// The tokens include their slash, so VersionAfter starts right at the number and "Edg/" does not
// match inside "Edge/".
struct BrowserToken {
  std::string_view token;  // product token whose version follows
  std::string_view name;
};

// Checked in order: the embedding browsers and Chromium offspring name Chrome and Safari too,
// so they come first.
constexpr BrowserToken kBrowsers[] = {
    {"MicroMessenger/", "WeChat"},
    {"QQBrowser/", "QQBrowser"},
    {"MQQBrowser/", "QQBrowser"},
    {"UCBrowser/", "UC Browser"},
    {"Edg/", "Edge"},
    {"Edge/", "Edge"},
    {"EdgA/", "Edge"},
    {"EdgiOS/", "Edge"},
    {"OPR/", "Opera"},
    {"OPiOS/", "Opera"},
    {"SamsungBrowser/", "Samsung Internet"},
    {"YaBrowser/", "Yandex"},
    {"Vivaldi/", "Vivaldi"},
    {"Firefox/", "Firefox"},
    {"FxiOS/", "Firefox"},
    {"CriOS/", "Chrome"},
    {"Chromium/", "Chromium"},
    {"Chrome/", "Chrome"},
    {"Googlebot/", "Googlebot"},
    {"bingbot/", "Bingbot"},
    {"Baiduspider/", "Baiduspider"},
};

std::string Browser(std::string_view ua) {
  for (const auto& b : kBrowsers)
    if (Contains(ua, b.token)) return Named(b.name, VersionAfter(ua, b.token));
  // Presto-based Opera froze the number after its own name, as in "Opera/9.80 ... Version/12.16",
  // so the real one is read after "Version/": "Opera 12".
  if (Contains(ua, "Opera")) return Named("Opera", VersionAfter(ua, "Version/"));
  if (Contains(ua, "MSIE ")) return Named("Internet Explorer", VersionAfter(ua, "MSIE "));
  // Internet Explorer 11 dropped "MSIE " and carries its version in "rv:", so "Trident/7.0;
  // rv:11.0" gives "Internet Explorer 11".
  if (Contains(ua, "Trident/")) return Named("Internet Explorer", VersionAfter(ua, "rv:"));
  // The number after "Safari/" is a WebKit build, so the release comes from "Version/":
  // "Version/17.1 Safari/605.1.15" gives "Safari 17".
  if (Contains(ua, "Safari/") || Contains(ua, "AppleWebKit/")) {
    if (Contains(ua, "Version/")) return Named("Safari", VersionAfter(ua, "Version/"));
    return "Safari";
  }
  // Any other client: its first product token, "curl/8.4.0" -> "curl 8".
  size_t end = ua.find_first_of("/ ;(");
  std::string_view product = ua.substr(0, end);
  if (product.empty()) return "Unknown";
  // A version is read only when a slash ended the product; a name followed by a blank, semicolon
  // or parenthesis stands alone.
  std::string version = end != std::string_view::npos && ua[end] == '/'
                            ? VersionAfter(ua, std::string(product) + "/")
                            : "";
  return Named(product, version);
}

std::string Dotted(std::string version) {
  std::replace(version.begin(), version.end(), '_', '.');
  return version;
}

// Compares the whole NT number, so an unlisted one gives plain "Windows".
std::string Windows(std::string_view nt) {
  if (nt == "10.0") return "Windows 10";
  if (nt == "6.3") return "Windows 8.1";
  if (nt == "6.2") return "Windows 8";
  if (nt == "6.1") return "Windows 7";
  if (nt == "6.0") return "Windows Vista";
  if (nt == "5.1" || nt == "5.2") return "Windows XP";
  if (nt == "5.0") return "Windows 2000";
  return "Windows";
}

std::string WithVersion(std::string_view name, const std::string& version) {
  return version.empty() ? std::string(name) : std::string(name) + " " + version;
}

// Specific systems are tested before the general names their texts also contain: Android before
// "Linux", iPhone and iPad before "Mac OS X" (they say "like Mac OS X"). Unlike browsers, systems
// keep the full version.
std::string Os(std::string_view ua) {
  if (Contains(ua, "Windows Phone"))
    return WithVersion("Windows Phone", VersionAfter(ua, "Windows Phone "));
  if (Contains(ua, "Windows NT ")) return Windows(VersionAfter(ua, "Windows NT "));
  if (Contains(ua, "Windows")) return "Windows";
  if (Contains(ua, "HarmonyOS")) return "HarmonyOS";
  if (Contains(ua, "Android")) return WithVersion("Android", VersionAfter(ua, "Android "));
  if (Contains(ua, "iPhone OS ")) return WithVersion("iOS", Dotted(VersionAfter(ua, "iPhone OS ")));
  // An iPad writes "CPU OS 17_1" where an iPhone writes "iPhone OS 17_1"; both become "iOS 17.1".
  if (Contains(ua, "iPad") || Contains(ua, "iPhone") || Contains(ua, "iPod"))
    return WithVersion("iOS", Dotted(VersionAfter(ua, "CPU OS ")));
  if (Contains(ua, "Mac OS X"))
    return WithVersion("Mac OS X", Dotted(VersionAfter(ua, "Mac OS X ")));
  if (Contains(ua, "CrOS")) return "Chrome OS";
  if (Contains(ua, "Ubuntu")) return "Ubuntu";
  if (Contains(ua, "Linux")) return "Linux";
  if (Contains(ua, "FreeBSD")) return "FreeBSD";
  return "Unknown";
}

}  // namespace

UserAgentInfo ParseUserAgent(std::string_view user_agent) {
  size_t begin = user_agent.find_first_not_of(" \t");
  // Empty or blank text leaves both fields empty, which differs from the "Unknown" given for text
  // that names nothing familiar.
  if (begin == std::string_view::npos) return {};
  user_agent.remove_prefix(begin);
  return {Browser(user_agent), Os(user_agent)};
}

}  // namespace ip_address
