#pragma once
// The configuration record, read once from application.yaml before anything else runs.

#include <cstdint>
#include <string>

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
};

struct Config {
  ZdsoftConfig zdsoft;
  ServerConfig server;
  MysqlConfig mysql;
  RedisConfig redis;
  TokenConfig token;
  UserConfig user;
};

// The one loaded configuration. Set during start-up before any other code runs, read-only after.
const Config& Data();
// Replaces the loaded configuration; only start-up and tests call it, before other threads exist.
void SetData(Config config);

}  // namespace config
