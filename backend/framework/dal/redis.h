#pragma once
// The process-wide Redis client. Keys and values always travel as separate arguments.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace dal {

// The exact error text of a read of a key that does not exist.
inline constexpr std::string_view kRedisNil = "redis: nil";

// The longest wait for one reply (and for the answer to AUTH or SELECT of a new connection): a
// server that does not answer within it fails the command as unavailable.
inline constexpr std::chrono::seconds kRedisTimeout{3};

struct RedisOptions {
  std::string host;
  int64_t port = 0;
  int64_t database = 0;
  std::string password;  // empty: no AUTH
};

// Thread-safe (a small pool of hiredis contexts; a broken one is reconnected).
class RedisClient {
 public:
  static common::Result<std::unique_ptr<RedisClient>> Connect(const RedisOptions& options);
  ~RedisClient();

  common::Status Ping();
  // Error "redis: nil" when the key does not exist.
  common::Result<std::string> Get(const std::string& key);
  // Several keys at once; nullopt for each missing key.
  common::Result<std::vector<std::optional<std::string>>> MGet(
      const std::vector<std::string>& keys);
  // ttl 0: no expiry.
  common::Status Set(const std::string& key, const std::string& value, std::chrono::seconds ttl);
  // Number of keys removed.
  common::Result<int64_t> Del(const std::vector<std::string>& keys);
  common::Result<std::vector<std::string>> Keys(const std::string& pattern);
  // Reads and deletes in one step; "redis: nil" when absent.
  common::Result<std::string> GetDel(const std::string& key);
  // Increments and (re)sets the expiry in one step; returns the new count.
  common::Result<int64_t> IncrWithExpiry(const std::string& key, std::chrono::seconds ttl);
  // Remaining life in seconds (-2 missing, -1 no expiry).
  common::Result<int64_t> Ttl(const std::string& key);

  struct Impl;

 private:
  explicit RedisClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The error of a command asked before the shared client is set: the cache is unavailable
// ("redis: client is closed").
common::Error RedisClosed();

// The shared client set once at start-up (nullptr before).
RedisClient* RedisDb();
void SetRedisDb(std::unique_ptr<RedisClient> client);

}  // namespace dal
