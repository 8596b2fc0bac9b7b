/*
 * Turns an IP address and a user agent text into a short place description for display. GetAddress
 * settles local and unparseable addresses itself and sends the others to up to four web services,
 * asked one after another, whose differently shaped JSON answers are brought into one
 * IPLocationData form. MergeResults then picks the answer whose city most services agree on, and
 * FormatAddress joins its parts. Each lookup builds its service from a copy of the process-wide
 * settings, which are shared behind a mutex, so a change made by SetSettings applies to lookups
 * that start after it.
 */
#include "common/ip_address/ip_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>

#include "common/ip_address/user_agent.h"

namespace ip_address {

namespace {

using nlohmann::json;

// A function-local static is created on first use, under the language's own thread-safe
// initialisation, so settings can be set or read even while other static objects are still being
// constructed.
std::mutex& SettingsMutex() {
  static std::mutex mutex;
  return mutex;
}

// Callers must hold SettingsMutex while they use the returned reference.
Settings& SettingsInstance() {
  static Settings settings;
  return settings;
}

// Kinds that the providers' fields are read with: a value of another kind makes the whole
// answer unreadable, as a typed reader would; null and absence are fine.
enum class Kind { kString, kNumber, kInteger, kObject, kStringOrNumber };

// Null passes for every kind, so a service may send null for a value it doesn't know. kNumber
// accepts 31 and 31.2 alike, while kInteger refuses 200.0 because JSON numbers with a fraction are
// stored as floating point.
bool HasKind(const json& value, Kind kind) {
  if (value.is_null()) return true;
  switch (kind) {
    case Kind::kString:
      return value.is_string();
    case Kind::kNumber:
      return value.is_number();
    case Kind::kInteger:
      return value.is_number_integer() || value.is_number_unsigned();
    case Kind::kObject:
      return value.is_object();
    case Kind::kStringOrNumber:
      return value.is_string() || value.is_number();
  }
  return false;
}

struct FieldKind {
  const char* key;
  Kind kind;
};

// Checks only the listed keys: an absent key passes and unlisted keys are ignored, so a service
// can add fields without breaking the lookup.
bool FieldsHaveKinds(const json& object, std::initializer_list<FieldKind> fields) {
  for (const auto& f : fields) {
    auto it = object.find(f.key);
    if (it != object.end() && !HasKind(*it, f.kind)) return false;
  }
  return true;
}

// Returns a reference into object, or to one shared null when the key is absent or object is not
// an object. Calls can therefore be chained through missing levels, but the parsed document must
// outlive the result.
const json& Member(const json& object, const char* key) {
  static const json kNull;
  if (!object.is_object()) return kNull;
  auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

// Numbers become text too, so a nation_code of 156 and one of "156" both give "156". Absent, null,
// boolean and nested values give the empty text.
std::string Text(const json& object, const char* key) {
  const json& value = Member(object, key);
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
  if (value.is_number_unsigned()) return std::to_string(value.get<uint64_t>());
  if (value.is_number()) return value.dump();
  return "";
}

// Gives 0 for an absent or non-integer value, so a caller for whom 0 has a meaning must check
// presence separately, as QueryTencent does for its status.
int64_t Integer(const json& object, const char* key) {
  const json& value = Member(object, key);
  return value.is_number_integer() || value.is_number_unsigned() ? value.get<int64_t>() : 0;
}

common::Result<json> ParseObject(const std::string& body) {
  // With exceptions off, malformed text yields a discarded value instead of a throw. Arrays and
  // bare values are refused as well, since the callers look up fields by key.
  json parsed = json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object())
    return common::MakeError("answer is not a JSON object");
  return parsed;
}

common::Error Unreadable() { return common::MakeError("answer has fields of the wrong kind"); }

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // is not replaced again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The range from tab to carriage return also covers line feed, vertical tab and form feed. Bytes
// of multi-byte UTF-8 characters never match, so trimming byte by byte can't cut into one.
bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Blanks at both ends, the ideographic space included.
std::string_view TrimSpace(std::string_view text) {
  static constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
  for (;;) {
    // Each pass removes ASCII blanks and then at most one ideographic space per end. Passes repeat
    // until the length stays the same, because removing one sort can expose the other: U+3000, a
    // blank and then a city name needs two passes to strip and a third to notice nothing is left.
    size_t before = text.size();
    while (!text.empty() && IsAsciiSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsAsciiSpace(text.back())) text.remove_suffix(1);
    if (text.starts_with(kIdeographicSpace)) text.remove_prefix(kIdeographicSpace.size());
    if (text.ends_with(kIdeographicSpace)) text.remove_suffix(kIdeographicSpace.size());
    if (text.size() == before) return text;
  }
}

// The 16-byte form of an address (IPv4 as ::ffff:a.b.c.d), or nothing.
std::optional<std::array<uint8_t, 16>> ParseIp(const std::string& ip) {
  std::array<uint8_t, 16> bytes{};
  in_addr v4;
  if (inet_pton(AF_INET, ip.c_str(), &v4) == 1) {
    bytes[10] = bytes[11] = 0xff;
    std::memcpy(&bytes[12], &v4, 4);
    return bytes;
  }
  in6_addr v6;
  if (inet_pton(AF_INET6, ip.c_str(), &v6) == 1) {
    std::memcpy(bytes.data(), &v6, 16);
    return bytes;
  }
  return std::nullopt;
}

bool IsMappedV4(const std::array<uint8_t, 16>& b) {
  for (int i = 0; i < 10; ++i)
    if (b[i] != 0) return false;
  return b[10] == 0xff && b[11] == 0xff;
}

// Looks only at the last four bytes, so the caller must have checked IsMappedV4 first. bits is the
// prefix length, from 0 to 32.
bool InV4(const std::array<uint8_t, 16>& b, uint32_t network, int bits) {
  uint32_t address = static_cast<uint32_t>(b[12]) << 24 | static_cast<uint32_t>(b[13]) << 16 |
                     static_cast<uint32_t>(b[14]) << 8 | b[15];
  uint32_t mask = bits == 0 ? 0 : ~uint32_t{0} << (32 - bits);
  return (address & mask) == (network & mask);
}

}  // namespace

void SetSettings(Settings settings) {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  SettingsInstance() = std::move(settings);
}

// Returns a copy made under the lock, so the caller can go on using it without holding the mutex.
Settings GetSettings() {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  return SettingsInstance();
}

Settings SettingsFromConfig(const config::IpLocationConfig& config) {
  Settings settings;
  // An empty config value keeps the default from Settings, which also means that config can't
  // blank out a default. The timeout is not taken from config.
  auto take = [](const std::string& value, std::string& into) {
    if (!value.empty()) into = value;
  };
  take(config.ip9_url, settings.ip9_url);
  take(config.tencent_url, settings.tencent_url);
  take(config.tencent_key, settings.tencent_key);
  take(config.tencent_referer, settings.tencent_referer);
  take(config.ipinfo_url, settings.ipinfo_url);
  take(config.ipapi_url, settings.ipapi_url);
  return settings;
}

// The URLs are put together here, so a service keeps the settings it was built with. Only {ip}
// stays open, for Fetch to fill in.
IPQueryService::IPQueryService(const Settings& settings) : request_(settings.timeout) {
  endpoints_["ip9"] = {settings.ip9_url + "/get?ip={ip}", {}};
  endpoints_["tencent"] = {
      settings.tencent_url + "/ws/location/v1/ip?key=" + settings.tencent_key + "&ip={ip}",
      {{"Referer", settings.tencent_referer},
       {"User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36"}}};
  endpoints_["ipinfo"] = {settings.ipinfo_url + "/{ip}/json", {}};
  endpoints_["ipapi"] = {settings.ipapi_url + "/json/{ip}", {}};
}

common::Result<std::string> IPQueryService::Fetch(const std::string& key,
                                                  const std::string& ip) const {
  // at() throws for an unknown key, so the names passed by the query methods must match those
  // registered in the constructor.
  const APIEndpoint& endpoint = endpoints_.at(key);
  curl::RequestParam param;
  param.url = ReplaceAll(endpoint.url_template, "{ip}", ip);
  param.header = endpoint.headers;
  return request_.Send(param);
}

common::Result<IPLocationData> IPQueryService::QueryIP9(const std::string& ip) const {
  auto body = Fetch("ip9", ip);
  if (!body.ok()) return std::move(body).TakeError();
  auto answer = ParseObject(*body);
  if (!answer.ok()) return std::move(answer).TakeError();
  const json& data = Member(*answer, "data");
  // Kinds are checked before ret, so a malformed answer is reported as unreadable whatever its ret
  // says. This service sends lat and lon as texts, unlike the numbers expected from tencent and
  // ipapi.
  if (!FieldsHaveKinds(*answer, {{"ret", Kind::kInteger}, {"data", Kind::kObject}}) ||
      (data.is_object() && !FieldsHaveKinds(data, {{"ip", Kind::kString},
                                                   {"country", Kind::kString},
                                                   {"country_code", Kind::kString},
                                                   {"prov", Kind::kString},
                                                   {"city", Kind::kString},
                                                   {"isp", Kind::kString},
                                                   {"lat", Kind::kString},
                                                   {"lon", Kind::kString}})))
    return Unreadable();
  if (Integer(*answer, "ret") != 200) return common::MakeError("ip9: lookup failed");
  // The values are positional: ip, country, country code, province, city. The other query methods
  // follow the same order.
  return IPLocationData{Text(data, "ip"), Text(data, "country"), Text(data, "country_code"),
                        Text(data, "prov"), Text(data, "city")};
}

common::Result<IPLocationData> IPQueryService::QueryTencent(const std::string& ip) const {
  auto body = Fetch("tencent", ip);
  if (!body.ok()) return std::move(body).TakeError();
  auto answer = ParseObject(*body);
  if (!answer.ok()) return std::move(answer).TakeError();
  // These three refer into answer, or to the shared null when a level is missing, and so stay
  // valid until the method returns.
  const json& result = Member(*answer, "result");
  const json& location = Member(result, "location");
  const json& ad_info = Member(result, "ad_info");
  bool readable =
      FieldsHaveKinds(
          *answer,
          {{"status", Kind::kInteger}, {"message", Kind::kString}, {"result", Kind::kObject}}) &&
      FieldsHaveKinds(
          result.is_object() ? result : json::object(),
          {{"location", Kind::kObject}, {"ad_info", Kind::kObject}, {"isp", Kind::kString}}) &&
      FieldsHaveKinds(location.is_object() ? location : json::object(),
                      {{"lat", Kind::kNumber}, {"lng", Kind::kNumber}}) &&
      // The service sends nation_code as a number; a text is read the same way.
      FieldsHaveKinds(ad_info.is_object() ? ad_info : json::object(),
                      {{"nation", Kind::kString},
                       {"nation_code", Kind::kStringOrNumber},
                       {"province", Kind::kString},
                       {"city", Kind::kString},
                       {"district", Kind::kString}});
  if (!readable) return Unreadable();
  // Success is status 0, which Integer also returns for a missing or null status; the is_number
  // test keeps such an answer from passing as a success.
  if (Integer(*answer, "status") != 0 || !Member(*answer, "status").is_number())
    return common::MakeError("tencent: " + Text(*answer, "message"));
  // The queried address is used as the ip, as no address is read from this answer.
  return IPLocationData{ip, Text(ad_info, "nation"), Text(ad_info, "nation_code"),
                        Text(ad_info, "province"), Text(ad_info, "city")};
}

common::Result<IPLocationData> IPQueryService::QueryIpInfo(const std::string& ip) const {
  auto body = Fetch("ipinfo", ip);
  if (!body.ok()) return std::move(body).TakeError();
  auto answer = ParseObject(*body);
  if (!answer.ok()) return std::move(answer).TakeError();
  if (!FieldsHaveKinds(*answer, {{"ip", Kind::kString},
                                 {"country", Kind::kString},
                                 {"region", Kind::kString},
                                 {"city", Kind::kString},
                                 {"org", Kind::kString},
                                 {"loc", Kind::kString}}))
    return Unreadable();
  // The single country field fills both the country and the country code.
  return IPLocationData{Text(*answer, "ip"), Text(*answer, "country"), Text(*answer, "country"),
                        Text(*answer, "region"), Text(*answer, "city")};
}

common::Result<IPLocationData> IPQueryService::QueryIpApi(const std::string& ip) const {
  auto body = Fetch("ipapi", ip);
  if (!body.ok()) return std::move(body).TakeError();
  auto answer = ParseObject(*body);
  if (!answer.ok()) return std::move(answer).TakeError();
  if (!FieldsHaveKinds(*answer, {{"status", Kind::kString},
                                 {"query", Kind::kString},
                                 {"country", Kind::kString},
                                 {"countryCode", Kind::kString},
                                 {"regionName", Kind::kString},
                                 {"city", Kind::kString},
                                 {"isp", Kind::kString},
                                 {"lat", Kind::kNumber},
                                 {"lon", Kind::kNumber}}))
    return Unreadable();
  // A missing status reads as the empty text and so counts as a failed lookup.
  if (Text(*answer, "status") != "success") return common::MakeError("ipapi: lookup failed");
  return IPLocationData{Text(*answer, "query"), Text(*answer, "country"),
                        Text(*answer, "countryCode"), Text(*answer, "regionName"),
                        Text(*answer, "city")};
}

std::vector<IPLocationData> IPQueryService::QueryAllPlatforms(const std::string& ip) const {
  using Query = common::Result<IPLocationData> (IPQueryService::*)(const std::string&) const;
  // The order matters twice: an early answer can end the loop, and MergeResults settles ties in
  // favour of earlier answers.
  static constexpr Query kOrder[] = {&IPQueryService::QueryIP9, &IPQueryService::QueryTencent,
                                     &IPQueryService::QueryIpInfo, &IPQueryService::QueryIpApi};
  std::vector<IPLocationData> results;
  for (Query query : kOrder) {
    auto answer = (this->*query)(ip);
    // A failed service is skipped without a trace, so an empty result means that none of them gave
    // an answer.
    if (!answer.ok()) continue;
    results.push_back(std::move(answer).value());
    const std::string& country = results.back().country;
    // A Chinese address needs no further services, which saves their requests. Both spellings are
    // tested because services may give the country as a name or as a code.
    if (country == "中国" || country == "CN") break;
  }
  return results;
}

std::optional<IPLocationData> IPQueryService::MergeResults(
    const std::vector<IPLocationData>& results) {
  if (results.empty()) return std::nullopt;
  // A lone answer is returned even when its city is empty.
  if (results.size() == 1) return results.front();
  // city -> (size, index of the first answer); groups keep the order of their first answer.
  std::vector<std::pair<std::string_view, std::pair<size_t, size_t>>> groups;
  for (size_t i = 0; i < results.size(); ++i) {
    // The views point into results, which outlives groups. Cities are compared by exact text after
    // trimming, so two spellings of one city form two groups.
    std::string_view city = TrimSpace(results[i].city);
    if (city.empty()) continue;
    auto it =
        std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == city; });
    if (it == groups.end())
      groups.push_back({city, {1, i}});
    else
      ++it->second.first;
  }
  // No answer names a city, so the first one still supplies country and province.
  if (groups.empty()) return results.front();
  // The strict comparison lets the earliest group win a tie. For the cities A, B, B the groups are
  // A (1, index 0) and B (2, index 1), so results[1] is returned; for A, B it is results[0].
  size_t best = 0;
  for (size_t g = 1; g < groups.size(); ++g)
    if (groups[g].second.first > groups[best].second.first) best = g;
  return results[groups[best].second.second];
}

bool IsPrivateIP(const std::string& ip) {
  auto parsed = ParseIp(ip);
  // Text that is not an address, "localhost" included, is not private here; GetAddress tests that
  // name itself.
  if (!parsed) return false;
  const auto& b = *parsed;
  if (IsMappedV4(b)) {
    return InV4(b, 0x0A000000, 8) || InV4(b, 0xAC100000, 12) || InV4(b, 0xC0A80000, 16) ||
           InV4(b, 0x7F000000, 8) || InV4(b, 0xA9FE0000, 16) || InV4(b, 0x64400000, 10) ||
           InV4(b, 0xC6120000, 15);
  }
  bool loopback = true;
  for (int i = 0; i < 15; ++i) loopback = loopback && b[i] == 0;
  loopback = loopback && b[15] == 1;
  // The masks match fc00::/7, meaning a first byte of FC or FD, and fe80::/10, meaning fe80
  // through febf.
  return loopback || (b[0] & 0xFE) == 0xFC || (b[0] == 0xFE && (b[1] & 0xC0) == 0x80);
}

// Joins the parts without separators, country first, and leaves out 中国: 广东省 and 深圳市 give 广东省深圳市,
// while 日本 and 东京都 give 日本东京都.
std::string FormatAddress(std::string_view province, std::string_view city,
                          std::string_view country) {
  std::string out;
  if (!country.empty() && country != "中国") out += country;
  out += province;
  out += city;
  return out.empty() ? "未知地址" : out;
}

IpAddress GetAddress(const std::string& ip, std::string_view user_agent) {
  // Parsed before the early returns, so browser and os are filled in whatever becomes of the
  // address.
  UserAgentInfo agent = ParseUserAgent(user_agent);
  IpAddress out;
  out.ip = ip;
  out.browser = std::move(agent.browser);
  out.os = std::move(agent.os);
  if (ip == "127.0.0.1" || ip == "::1" || ip == "localhost" || IsPrivateIP(ip)) {
    out.addr = "内网地址";
    return out;
  }
  // Text that inet_pton rejects ends here and is never put into a request URL.
  if (!ParseIp(ip)) {
    out.addr = "未知地址";
    return out;
  }
  // The lookups run one after another in the calling thread, so a caller may wait for several
  // requests in a row.
  IPQueryService service(GetSettings());
  auto merged = IPQueryService::MergeResults(service.QueryAllPlatforms(ip));
  if (!merged) {
    out.addr = "未知地址";
    return out;
  }
  out.ip = merged->ip;
  out.pro = merged->province;
  out.city = merged->city;
  out.addr = FormatAddress(merged->province, merged->city, merged->country);
  return out;
}

}  // namespace ip_address
