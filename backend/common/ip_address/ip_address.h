#pragma once
// Where a client is: its browser and operating system from the User-Agent, and a short location
// text from up to four outside IP-location services, asked one after another. Private and local
// addresses are never sent anywhere.
//
//   ip_address::IpAddress where = ip_address::GetAddress(client_ip, ctx.GetHeader("User-Agent"));
//   where.addr   // "广东省广州市", "内网地址" or "未知地址"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/curl/curl.h"
#include "config/config.h"
#include "platform/result.h"

namespace ip_address {

struct IpAddress {
  std::string ip;
  std::string pro;  // province or region
  std::string city;
  std::string addr;  // the location text
  std::string browser;
  std::string os;
};

// One provider's answer, normalised.
struct IPLocationData {
  std::string ip;
  std::string country;
  std::string country_code;
  std::string province;
  std::string city;
};

// Where the providers live and what the map service needs; deployment settings.
struct Settings {
  std::string ip9_url = "https://ip9.com.cn";
  std::string tencent_url = "https://apis.map.qq.com";
  std::string tencent_key;  // from ipLocation.tencentKey; the shipped configuration carries it
  std::string tencent_referer = "http://localhost";
  std::string ipinfo_url = "https://ipinfo.io";
  std::string ipapi_url = "http://ip-api.com";
  // Bound of each provider request, from sending to the end of reading the answer.
  std::chrono::milliseconds timeout = curl::kDefaultTimeout;
};

// Replaces the settings; start-up (from the configuration) and tests call it.
void SetSettings(Settings settings);
Settings GetSettings();
// The settings of the configuration's ipLocation section; an empty value keeps the default.
Settings SettingsFromConfig(const config::IpLocationConfig& config);

// A provider: its address with the placeholder "{ip}" and the headers it needs.
struct APIEndpoint {
  std::string url_template;
  std::map<std::string, std::string> headers;
};

// The providers and the one outbound request object of a lookup; made afresh for each.
class IPQueryService {
 public:
  explicit IPQueryService(const Settings& settings);

  common::Result<IPLocationData> QueryIP9(const std::string& ip) const;
  common::Result<IPLocationData> QueryTencent(const std::string& ip) const;
  common::Result<IPLocationData> QueryIpInfo(const std::string& ip) const;
  common::Result<IPLocationData> QueryIpApi(const std::string& ip) const;

  // Asks ip9, tencent, ipinfo and ipapi in turn, stopping after an answer in "中国" or "CN";
  // the successful answers in that order.
  std::vector<IPLocationData> QueryAllPlatforms(const std::string& ip) const;

  // The first answer of the largest group of answers naming the same (trimmed, non-empty) city;
  // of equally large groups the one whose first answer came first; with no city at all the
  // first answer.
  static std::optional<IPLocationData> MergeResults(const std::vector<IPLocationData>& results);

 private:
  common::Result<std::string> Fetch(const std::string& key, const std::string& ip) const;

  std::map<std::string, APIEndpoint> endpoints_;
  curl::Request request_;
};

// Never fails: a lookup that finds nothing gives "未知地址".
IpAddress GetAddress(const std::string& ip, std::string_view user_agent);

// Private, loopback, link-local, shared (100.64/10) and benchmarking (198.18/15) addresses, IPv4
// written in IPv6 form included. Text that is no address is not private.
bool IsPrivateIP(const std::string& ip);

// Country (left out when empty or "中国"), province and city joined; nothing gives "未知地址".
std::string FormatAddress(std::string_view province, std::string_view city,
                          std::string_view country);

}  // namespace ip_address
