#pragma once
// The configuration record, read once from application.yaml before anything else runs.

#include <cstdint>
#include <string>
#include <vector>

namespace config {

struct ZdsoftConfig {
  std::string name;
  std::string version;
  std::string copyright;
  std::string domain;
  bool ssl = false;
  std::string up_files_path;
  std::string temp_path;
  std::string temp_pic_path;
};

struct ServerConfig {
  std::string host;
  int64_t port = 0;
  std::string mode;
};

struct MysqlConfig {
  std::string host;
  int64_t port = 0;
  std::string database;
  std::string username;
  std::string password;
  std::string charset;
  int64_t max_idle_conns = 0;
  int64_t max_open_conns = 0;
};

struct RedisConfig {
  std::string host;
  int64_t port = 0;
  int64_t database = 0;
  std::string password;
};

struct TokenConfig {
  std::string header;
  std::string secret;
  int64_t expire_time = 0;  // minutes
};

struct PasswordConfig {
  int64_t max_retry_count = 0;
  int64_t lock_time = 0;  // minutes
};

struct UserConfig {
  PasswordConfig password;
  // Password of users created by the workbook import.
  std::string init_password = "907381";
};

// Outside IP-location services; an absent key keeps the built-in default.
struct IpLocationConfig {
  std::string ip9_url;
  std::string tencent_url;
  std::string tencent_key;
  std::string tencent_referer;
  std::string ipinfo_url;
  std::string ipapi_url;
};

// Echo services that answer the caller's public address as plain text (start-up banner).
struct PublicIpConfig {
  std::vector<std::string> echo_services = {"https://api.ipify.org", "https://ifconfig.me/ip"};
};

// Limits of the HTTP server; absent keys keep these defaults.
struct HttpConfig {
  int64_t max_header_bytes = 64 * 1024;         // request line and headers together (431)
  int64_t max_body_bytes = int64_t{256} << 20;  // request body (413)
  int64_t header_timeout_seconds = 10;          // to deliver a request's head
  int64_t keep_alive_timeout_seconds = 30;      // a kept-alive connection with no request
  int64_t shutdown_grace_seconds = 10;          // for the requests in progress at a stop
};

struct Config {
  ZdsoftConfig zdsoft;
  ServerConfig server;
  MysqlConfig mysql;
  RedisConfig redis;
  TokenConfig token;
  UserConfig user;
  IpLocationConfig ip_location;
  PublicIpConfig public_ip;
  HttpConfig http;
};

// The one loaded configuration. Set during start-up before any other code runs, read-only after.
const Config& Data();
// Replaces the loaded configuration; only start-up and tests call it, before other threads exist.
void SetData(Config config);

}  // namespace config
