/*
 * Works out the address under which the server can be reached from outside. WideAreaAddress
 * prefers the configured domain and makes network requests only when DomainAddress returns empty
 * text. GetPublicIP then tries the services in order, with AskEchoService fetching each answer and
 * KeepFirstBytes capping its size. A failed request or an unusable answer moves on to the next
 * service.
 */
#include "startup/public_address.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace startup {
namespace {

std::string TrimSpace(const std::string& text) {
  const char* kSpace = " \t\r\n\v\f";
  size_t begin = text.find_first_not_of(kSpace);
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(kSpace);
  return text.substr(begin, end - begin + 1);
}

bool IsIPv4(const std::string& text) {
  in_addr addr{};
  return inet_pton(AF_INET, text.c_str(), &addr) == 1;
}

bool IsIPv6(const std::string& text) {
  in6_addr addr{};
  return inet_pton(AF_INET6, text.c_str(), &addr) == 1;
}

constexpr size_t kMaxAnswerBytes = 64;

// libcurl takes a result other than the byte count as a failed write, so 0 ends the transfer with
// CURLE_WRITE_ERROR. With 60 bytes held and 10 arriving, room is 4, the body reaches 64 and the
// result is 0.
size_t KeepFirstBytes(char* data, size_t size, size_t count, void* user) {
  auto* out = static_cast<std::string*>(user);
  size_t bytes = size * count;
  size_t room = kMaxAnswerBytes - std::min(out->size(), kMaxAnswerBytes);
  out->append(data, std::min(bytes, room));
  // Stop the transfer once the first bytes are in; the answer is a bare address.
  return out->size() >= kMaxAnswerBytes ? 0 : bytes;
}

// The echo service's answer when it answered 200, else nullopt.
std::optional<std::string> AskEchoService(const std::string& url) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return std::nullopt;
  std::string body;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 3000L);
  // Keeps libcurl from using signals for its timeouts, which matters when this runs off the main
  // thread.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, KeepFirstBytes);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
  CURLcode code = curl_easy_perform(curl.get());
  // A write error with a full body is the cut-off made by KeepFirstBytes, so that answer still
  // counts.
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && body.size() >= kMaxAnswerBytes))
    return std::nullopt;
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) return std::nullopt;
  return body;
}

}  // namespace

std::string DomainAddress(const config::ZdsoftConfig& zdsoft, const std::string& listen_address) {
  std::string domain = TrimSpace(zdsoft.domain);
  if (domain.empty() || domain.rfind("localhost", 0) == 0) return "";
  // A domain that carries its own port keeps it; "example.com" with ":8080" becomes
  // "example.com:8080".
  if (domain.find(':') == std::string::npos) domain += listen_address;
  return (zdsoft.ssl ? "https://" : "http://") + domain;
}

std::string GetPublicIP(const std::vector<std::string>& echo_services) {
  for (const std::string& url : echo_services) {
    auto answer = AskEchoService(url);
    if (!answer) continue;
    std::string text = TrimSpace(*answer);
    if (IsIPv4(text) || IsIPv6(text)) return text;
  }
  return "";
}

std::string WideAreaAddress(const config::Config& config, const std::string& listen_address) {
  std::string domain = DomainAddress(config.zdsoft, listen_address);
  if (!domain.empty()) return domain;
  std::string ip = GetPublicIP(config.public_ip.echo_services);
  if (ip.empty()) return "";
  if (IsIPv6(ip)) ip = "[" + ip + "]";
  return "http://" + ip + listen_address;
}

}  // namespace startup
