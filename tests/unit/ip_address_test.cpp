// Client location lookup against fake IP-location providers on loopback.

#include "common/ip_address/ip_address.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <mutex>
#include <thread>

namespace {

using ip_address::IPLocationData;

// The four providers on one loopback server; each answers what the test sets, and every request
// is counted.
class FakeProviders {
 public:
  // Routes are registered before the server thread starts, and the port is bound before the base
  // address is built from it. The wait for is_running() keeps a test from sending a lookup, or
  // destroying the server, before it listens. Last, all four provider addresses are pointed at
  // this one server, where the path alone tells the providers apart.
  FakeProviders() {
    auto route = [this](const char* provider) {
      // Runs on the server's own threads while the test thread sets answers and reads counters,
      // hence the lock around the maps.
      return [this, provider](const httplib::Request& req, httplib::Response& res) {
        std::pair<int, std::string> answer;
        int delay_ms = 0;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          ++requests_[provider];
          targets_[provider] = req.target;
          referers_[provider] = req.get_header_value("Referer");
          agents_[provider] = req.get_header_value("User-Agent");
          auto it = answers_.find(provider);
          // A provider the test gave no answer replies 404, which the lookup takes as a failure;
          // the request has been counted by then.
          answer = it == answers_.end() ? std::pair{404, std::string("not found")} : it->second;
          delay_ms = delays_[provider];
        }
        // Sleeps after the lock is released. With the lock held, a slow ip9 would also block the
        // tencent handler, and that request would run into its timeout too.
        if (delay_ms) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        res.status = answer.first;
        res.set_content(answer.second, "application/json");
      };
    };
    server_.Get("/get", route("ip9"));
    server_.Get("/ws/location/v1/ip", route("tencent"));
    server_.Get("/json/(.+)", route("ipapi"));
    server_.Get("/(.+)/json", route("ipinfo"));
    // One request per connection, so no server thread stays waiting on an idle connection when the
    // server is stopped.
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();

    ip_address::Settings settings;
    std::string base = "http://127.0.0.1:" + std::to_string(port_);
    settings.ip9_url = settings.tencent_url = settings.ipinfo_url = settings.ipapi_url = base;
    settings.tencent_key = "TEST-KEY";
    settings.tencent_referer = "http://zdht.local";
    // Well below the 1000 ms delay used for a provider that is too slow, so the lookup gives up on
    // it long before its answer is sent.
    settings.timeout = std::chrono::milliseconds(300);
    ip_address::SetSettings(settings);
  }
  // The thread must be joined before the members go: its handlers use the mutex and the maps, and
  // destroying a joinable std::thread ends the program. The settings are global to the lookup, so
  // the defaults are put back instead of leaving the address of a stopped server.
  ~FakeProviders() {
    server_.stop();
    thread_.join();
    ip_address::SetSettings({});
  }

  // Replaces any earlier answer of the provider and holds for all its later requests, whatever
  // address they ask about.
  void Answer(const std::string& provider, std::string body, int status = 200) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[provider] = {status, std::move(body)};
  }
  void Delay(const std::string& provider, int ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    delays_[provider] = ms;
  }
  // A provider that was not asked has no entry yet; operator[] then creates one with zero.
  int Requests(const std::string& provider) {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_[provider];
  }
  int TotalRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const auto& [k, v] : requests_) n += v;
    return n;
  }
  std::string Target(const std::string& provider) {
    std::lock_guard<std::mutex> lock(mutex_);
    return targets_[provider];
  }
  std::string Referer(const std::string& provider) {
    std::lock_guard<std::mutex> lock(mutex_);
    return referers_[provider];
  }
  std::string Agent(const std::string& provider) {
    std::lock_guard<std::mutex> lock(mutex_);
    return agents_[provider];
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  // Guards the maps below, which the server's threads and the test thread share.
  std::mutex mutex_;
  std::map<std::string, std::pair<int, std::string>> answers_;
  std::map<std::string, int> delays_;
  std::map<std::string, int> requests_;
  std::map<std::string, std::string> targets_, referers_, agents_;
};

// The two answers name different cities, 广州市 here and 深圳市 below, so the resulting address shows
// which provider was used. Coordinates are strings in this format and numbers in the other.
const char* kIp9China =
    R"({"ret":200,"data":{"ip":"1.2.3.4","country":"中国","country_code":"CN","prov":"广东省","city":"广州市","isp":"电信","lat":"23.1","lon":"113.2"}})";
const char* kTencentChina =
    R"({"status":0,"message":"Success","result":{"ip":"1.2.3.4","location":{"lat":23.1,"lng":113.2},"ad_info":{"nation":"中国","nation_code":156,"province":"广东省","city":"深圳市","district":""}}})";

// Private addresses and unreadable texts get different fixed addresses, but neither may cause a
// request. The texts "localhost" and "::1" count as local here, although IsPrivateIP, tested at
// the end, accepts only the second.
TEST(IpAddress, LocalAndPrivateAddressesAreNeverSentOut) {
  FakeProviders providers;
  const char* addresses[] = {
      "127.0.0.1",   "::1",          "localhost",   "10.1.2.3", "100.64.0.1", "198.19.255.255",
      "192.168.0.9", "172.31.255.1", "169.254.3.4", "fe80::1",  "fd12::1",    "::ffff:10.0.0.1"};
  for (const char* ip : addresses) {
    SCOPED_TRACE(ip);
    ip_address::IpAddress where = ip_address::GetAddress(ip, "");
    EXPECT_EQ(where.addr, "内网地址");
    EXPECT_EQ(where.ip, ip);
    EXPECT_TRUE(where.browser.empty() && where.os.empty());
  }
  // None of these is a usable address: a zone suffix, a number above 255 and a missing part each
  // make the text unreadable. It is still handed back unchanged as the ip.
  for (const char* text : {"未知IP", "", "fe80::1%eth0", "999.1.1.1", "1.2.3"}) {
    SCOPED_TRACE(text);
    ip_address::IpAddress where = ip_address::GetAddress(text, "");
    EXPECT_EQ(where.addr, "未知地址");
    EXPECT_EQ(where.ip, text);
  }
  EXPECT_EQ(providers.TotalRequests(), 0);
}

TEST(IpAddress, AnAnswerInChinaEndsTheAsking) {
  FakeProviders providers;
  // Both providers are ready to answer, so a total of one request proves that tencent was skipped
  // and not that it failed.
  providers.Answer("ip9", kIp9China);
  providers.Answer("tencent", kTencentChina);
  ip_address::IpAddress where = ip_address::GetAddress(
      "1.2.3.4", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Chrome/120.0.0.0 Safari/537.36");
  EXPECT_EQ(where.addr, "广东省广州市");
  EXPECT_EQ(where.pro, "广东省");
  EXPECT_EQ(where.city, "广州市");
  EXPECT_EQ(where.ip, "1.2.3.4");
  EXPECT_EQ(where.browser, "Chrome 120");
  EXPECT_EQ(where.os, "Windows 10");
  EXPECT_EQ(providers.Requests("ip9"), 1);
  EXPECT_EQ(providers.TotalRequests(), 1);
  EXPECT_EQ(providers.Target("ip9"), "/get?ip=1.2.3.4");
}

// The expected request count shows how far down the order ip9, tencent, ipinfo, ipapi the lookup
// went. A failure can be an HTTP error, a timeout, or a 200 reply whose body reports an error,
// such as "ret":500. In the third case ipinfo's country "CN" counts as China, so the asking stops
// at three and ipapi is left out.
TEST(IpAddress, FailedProvidersFallThroughInOrder) {
  struct Case {
    const char* name;
    std::map<std::string, std::pair<int, std::string>> answers;
    std::string slow;  // provider that never answers in time
    const char* addr;
    int requests;
  } cases[] = {
      {"ip9 refuses, tencent answers China",
       {{"ip9", {200, R"({"ret":500,"msg":"fail"})"}}, {"tencent", {200, kTencentChina}}},
       "",
       "广东省深圳市",
       2},
      {"ip9 field of the wrong kind makes its answer unreadable",
       {{"ip9", {200, R"({"ret":200,"data":{"country":"中国","city":"广州市","lat":23.1}})"}},
        {"tencent", {200, kTencentChina}}},
       "",
       "广东省深圳市",
       2},
      {"an HTML error page is no answer",
       {{"ip9", {500, "<html>error</html>"}},
        {"tencent", {200, R"({"status":311,"message":"key格式错误"})"}},
        {"ipinfo",
         {200, R"({"ip":"1.2.3.4","country":"CN","region":"Guangdong","city":"Guangzhou"})"}}},
       "",
       "CNGuangdongGuangzhou",
       3},
      {"a provider that never answers is abandoned",
       {{"ip9", {200, kIp9China}}, {"tencent", {200, kTencentChina}}},
       "ip9",
       "广东省深圳市",
       2},
      {"nobody answers", {}, "", "未知地址", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case so that the counters start at zero and no answer carries over.
    FakeProviders providers;
    for (const auto& [provider, answer] : c.answers)
      providers.Answer(provider, answer.second, answer.first);
    // The handler counts a request before it sleeps, so the abandoned ip9 request is included: one
    // for ip9 and one for tencent make the expected 2.
    if (!c.slow.empty()) providers.Delay(c.slow, 1000);
    ip_address::IpAddress where = ip_address::GetAddress("1.2.3.4", "");
    EXPECT_EQ(where.addr, c.addr);
    EXPECT_EQ(where.ip, "1.2.3.4");
    EXPECT_EQ(providers.TotalRequests(), c.requests);
  }
}

TEST(IpAddress, TencentGetsItsKeyRefererAndAgent) {
  FakeProviders providers;
  providers.Answer("tencent", kTencentChina);
  ip_address::GetAddress("8.8.8.8", "");
  EXPECT_EQ(providers.Target("tencent"), "/ws/location/v1/ip?ip=8.8.8.8&key=TEST-KEY");
  EXPECT_EQ(providers.Referer("tencent"), "http://zdht.local");
  // The user agent sent is a fixed one; the client's own, passed to GetAddress, is empty here.
  EXPECT_EQ(providers.Agent("tencent"),
            "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36");
}

// No answer lies in China, so all four providers are asked. The cities form two groups, 洛杉矶 from
// ip9 and tencent, Los Angeles from ipinfo and ipapi. The winner is taken whole from ip9, which is
// why the region reads 加利福尼亚 and not tencent's 加州.
TEST(IpAddress, AnswersAbroadAreMergedByCity) {
  FakeProviders providers;
  providers.Answer(
      "ip9",
      R"({"ret":200,"data":{"ip":"9.9.9.9","country":"美国","prov":"加利福尼亚","city":"洛杉矶"}})");
  providers.Answer(
      "tencent",
      R"({"status":0,"result":{"ad_info":{"nation":"美国","province":"加州","city":"洛杉矶"}}})");
  providers.Answer("ipinfo",
                   R"({"ip":"9.9.9.9","country":"US","region":"California","city":"Los Angeles"})");
  providers.Answer(
      "ipapi",
      R"({"status":"success","query":"9.9.9.9","country":"United States","countryCode":"US","regionName":"California","city":"Los Angeles","lat":34.05,"lon":-118.24})");
  ip_address::IpAddress where = ip_address::GetAddress("9.9.9.9", "");
  EXPECT_EQ(providers.TotalRequests(), 4);
  // Two groups of two: the one whose first answer came first.
  EXPECT_EQ(where.addr, "美国加利福尼亚洛杉矶");
  EXPECT_EQ(where.city, "洛杉矶");
}

// The empty object does not end the asking, and having no city it joins no group. The ipapi answer
// then wins as a group of one, even though it came later.
TEST(IpAddress, AnEmptyIpinfoObjectIsASuccessWithoutCity) {
  FakeProviders providers;
  providers.Answer("ipinfo", "{}");
  providers.Answer(
      "ipapi",
      R"({"status":"success","query":"9.9.9.9","country":"Japan","countryCode":"JP","regionName":"Tokyo","city":"Tokyo"})");
  ip_address::IpAddress where = ip_address::GetAddress("9.9.9.9", "");
  EXPECT_EQ(providers.Requests("ipapi"), 1);
  EXPECT_EQ(where.addr, "JapanTokyoTokyo");
}

// Each answer carries a letter as its ip, so the test can tell which one was chosen even when the
// cities are equal. In the last case p holds a and d, q holds b and c; at two each, p wins because
// a came first.
TEST(IpAddress, MergeResults) {
  auto at = [](const char* city, const char* ip) {
    IPLocationData d;
    d.city = city;
    d.ip = ip;
    return d;
  };
  struct {
    const char* name;
    std::vector<IPLocationData> results;
    const char* winner;  // ip of the chosen answer; empty: none
  } cases[] = {
      {"none", {}, ""},
      {"one", {at("", "a")}, "a"},
      {"largest group", {at("Los Angeles", "a"), at("洛杉矶", "b"), at("洛杉矶", "c")}, "b"},
      {"cities are trimmed", {at("x", "a"), at(" y", "b"), at("y ", "c")}, "b"},
      {"empty cities join no group", {at("", "a"), at("", "b"), at("z", "c")}, "c"},
      {"no city at all", {at("", "a"), at(" ", "b")}, "a"},
      {"equal groups: the earlier one",
       {at("p", "a"), at("q", "b"), at("q", "c"), at("p", "d")},
       "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto merged = ip_address::IPQueryService::MergeResults(c.results);
    if (!*c.winner) {
      EXPECT_FALSE(merged.has_value());
      continue;
    }
    // Stops the test here on an empty optional, before it is dereferenced below.
    ASSERT_TRUE(merged.has_value());
    EXPECT_EQ(merged->ip, c.winner);
  }
}

// Fields left unset in the configuration keep the built-in addresses, as tencent_url and ipapi_url
// show.
TEST(IpAddress, ConfiguredValuesReplaceOnlyTheDefaultsTheyName) {
  config::IpLocationConfig c;
  c.ip9_url = "http://127.0.0.1:9";
  c.tencent_key = "K";
  ip_address::Settings s = ip_address::SettingsFromConfig(c);
  EXPECT_EQ(s.ip9_url, "http://127.0.0.1:9");
  EXPECT_EQ(s.tencent_key, "K");
  EXPECT_EQ(s.tencent_url, "https://apis.map.qq.com");
  EXPECT_EQ(s.ipapi_url, "http://ip-api.com");
  // The map-service key is a deployment setting, never built into the program.
  EXPECT_TRUE(ip_address::Settings().tencent_key.empty());
}

// The country is left out only when it reads 中国; "CN" is written in front like a foreign one. With
// neither province nor city the country alone is not enough, and the result is 未知地址.
TEST(IpAddress, FormatAddressAndPrivateRanges) {
  EXPECT_EQ(ip_address::FormatAddress("广东省", "广州市", "中国"), "广东省广州市");
  EXPECT_EQ(ip_address::FormatAddress("加利福尼亚", "洛杉矶", "美国"), "美国加利福尼亚洛杉矶");
  EXPECT_EQ(ip_address::FormatAddress("Guangdong", "Guangzhou", "CN"), "CNGuangdongGuangzhou");
  EXPECT_EQ(ip_address::FormatAddress("", "", "中国"), "未知地址");
  EXPECT_EQ(ip_address::FormatAddress("", "", ""), "未知地址");

  struct {
    const char* ip;
    bool is_private;
  } cases[] = {{"10.0.0.0", true},
               {"11.0.0.1", false},
               {"172.16.0.1", true},
               {"172.32.0.1", false},
               {"192.168.255.255", true},
               {"192.169.0.1", false},
               {"100.127.255.255", true},
               {"100.128.0.1", false},
               {"198.18.0.0", true},
               {"198.20.0.1", false},
               {"127.8.8.8", true},
               {"169.254.0.1", true},
               {"8.8.8.8", false},
               {"::1", true},
               {"::2", false},
               {"fc00::", true},
               {"fe00::", false},
               {"febf::1", true},
               {"2001:db8::1", false},
               {"::ffff:192.168.1.1", true},
               {"localhost", false},
               {"", false}};
  for (const auto& c : cases) EXPECT_EQ(ip_address::IsPrivateIP(c.ip), c.is_private) << c.ip;
}

}  // namespace
