/*
 * Sends GET requests with libcurl and builds their addresses. Send first calls BuildGetUrl, which
 * takes the address apart with libcurl's URL parser, decodes its query into a sorted multimap,
 * lets the caller's entries replace those of the same key and encodes the result again. That
 * address goes back into param.url before the transfer starts, and AppendBody gathers the answer
 * in a string. BuildGetUrl and the Request constructor both run GlobalInit, so either may be used
 * first.
 */
#include "common/curl/curl.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace curl {

namespace {

void GlobalInit() {
  // Global set-up must not run twice at once, so concurrent first callers wait here until one of
  // them has finished it.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlFree {
  void operator()(char* text) const { curl_free(text); }
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Query-string decoding: "+" is a blank; a malformed escape drops the pair.
bool QueryUnescape(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Two characters must follow the percent sign: "%41" passes with i + 2 = 2 and size 3, while
      // "%4" is refused.
      if (i + 2 >= text.size()) return false;
      int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      // Skips the two hex digits; the loop itself steps over the percent sign.
      i += 2;
    } else {
      out += c == '+' ? ' ' : c;
    }
  }
  return true;
}

// Form encoding: letters, digits and "-_.~" stay, a blank is "+", the rest %XX.
std::string QueryEscape(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    // Bytes above 127 may be negative as char; unsigned, their high half is a valid index into
    // kHex. The byte 0xC3 becomes "%C3".
    unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::multimap<std::string, std::string> ParseQuery(std::string_view raw) {
  std::multimap<std::string, std::string> values;
  size_t start = 0;
  // After the last pair start is size + 1, which ends the loop. Splitting comes before decoding,
  // so an escaped "&" stays inside its value.
  while (start <= raw.size()) {
    size_t end = raw.find('&', start);
    if (end == std::string_view::npos) end = raw.size();
    std::string_view item = raw.substr(start, end - start);
    start = end + 1;
    // A ";" in a pair is refused by the usual query readers; such pairs are dropped.
    if (item.empty() || item.find(';') != std::string_view::npos) continue;
    size_t eq = item.find('=');
    std::string key, value;
    // Without "=" eq is npos, so the whole item is the key and its value stays empty.
    if (!QueryUnescape(item.substr(0, eq), key)) continue;
    if (eq != std::string_view::npos && !QueryUnescape(item.substr(eq + 1), value)) continue;
    values.emplace(std::move(key), std::move(value));
  }
  return values;
}

// Libcurl calls this once per received piece and aborts the transfer if the returned count differs
// from the bytes offered.
size_t AppendBody(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// Loopback never goes through a proxy, whatever the environment says.
std::string NoProxyList() {
  std::string list = "localhost,127.0.0.1,::1";
  for (const char* name : {"NO_PROXY", "no_proxy"}) {
    const char* value = std::getenv(name);
    if (value && *value) return std::string(value) + "," + list;
  }
  return list;
}

}  // namespace

std::string CanonicalHeaderKey(std::string_view name) {
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The letter after each hyphen is raised and the others lowered, so "x-API-key" becomes
    // "X-Api-Key".
    upper = c == '-';
  }
  return out;
}

common::Result<std::string> BuildGetUrl(const std::string& url,
                                        const std::map<std::string, std::string>& query) {
  GlobalInit();
  std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  if (!handle) return common::MakeError("parse \"" + url + "\": out of memory");
  CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0);
  if (rc != CURLUE_OK) return common::MakeError("parse \"" + url + "\": " + curl_url_strerror(rc));

  std::multimap<std::string, std::string> values;
  char* raw_query = nullptr;
  // Flags of 0 return the query still encoded, as ParseQuery expects. Pairs that it drops are
  // missing from the new address as well.
  if (curl_url_get(handle.get(), CURLUPART_QUERY, &raw_query, 0) == CURLUE_OK && raw_query) {
    std::unique_ptr<char, CurlFree> owned(raw_query);
    values = ParseQuery(raw_query);
  }
  for (const auto& [key, value] : query) {
    // Erasing first removes every value of the key: "ip=1&ip=2" with an entry ip = 3 leaves only
    // "ip=3". Repeated keys that query does not name keep all their values.
    values.erase(key);
    values.emplace(key, value);
  }
  // multimap keeps keys in byte order and the values of one key in their order.
  std::string encoded;
  for (const auto& [key, value] : values) {
    if (!encoded.empty()) encoded += '&';
    encoded += QueryEscape(key) + "=" + QueryEscape(value);
  }
  // The address is put together here: the URL API would rewrite the escapes of the query.
  char* fragment = nullptr;
  std::string fragment_text;
  if (curl_url_get(handle.get(), CURLUPART_FRAGMENT, &fragment, 0) == CURLUE_OK && fragment) {
    fragment_text = fragment;
    curl_free(fragment);
  }
  // Query and fragment are removed so that the address read back ends at the path; both are added
  // again below, the fragment last.
  curl_url_set(handle.get(), CURLUPART_QUERY, nullptr, 0);
  curl_url_set(handle.get(), CURLUPART_FRAGMENT, nullptr, 0);
  char* base = nullptr;
  rc = curl_url_get(handle.get(), CURLUPART_URL, &base, 0);
  if (rc != CURLUE_OK) return common::MakeError("parse \"" + url + "\": " + curl_url_strerror(rc));
  std::unique_ptr<char, CurlFree> owned(base);
  std::string out = base;
  if (!encoded.empty()) out += "?" + encoded;
  if (!fragment_text.empty()) out += "#" + fragment_text;
  return out;
}

Request::Request(std::chrono::milliseconds timeout) : timeout_(timeout) { GlobalInit(); }

common::Result<std::string> Request::Send(RequestParam& param) const {
  auto url = BuildGetUrl(param.url, param.query);
  if (!url.ok()) return url;
  // Stored before the transfer, so error messages and the caller see the address in use. Sending
  // the same param again does not double its parameters, since each entry replaces its earlier
  // value.
  param.url = *url;

  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return common::MakeError("Get \"" + param.url + "\": cannot start a transfer");
  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const auto& [name, value] : param.header) {
    std::string line = CanonicalHeaderKey(name) + ": " + value;
    // On failure the append returns null and leaves the old list alone, which headers still owns
    // and frees.
    curl_slist* appended = curl_slist_append(headers.get(), line.c_str());
    if (!appended) return common::MakeError("Get \"" + param.url + "\": out of memory");
    // The append returns the same head once the list is not empty. Without the release, reset
    // would free the very list it is about to hold.
    headers.release();
    headers.reset(appended);
  }
  std::string body;
  char error_text[CURL_ERROR_SIZE] = {0};
  std::string no_proxy = NoProxyList();
  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_URL, param.url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
  // Keeps libcurl from using signals for time-outs, which would be unsafe in a process with
  // several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(h, CURLOPT_NOPROXY, no_proxy.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed, so the scheme limit must hold for their targets too, not just for the
  // first address.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  CURLcode rc = curl_easy_perform(h);
  if (rc != CURLE_OK) {
    // The buffer holds the more detailed reason when libcurl wrote one; otherwise the general text
    // for the code is used.
    std::string why = error_text[0] ? error_text : curl_easy_strerror(rc);
    return common::MakeError("Get \"" + param.url + "\": " + why);
  }
  return body;
}

}  // namespace curl
