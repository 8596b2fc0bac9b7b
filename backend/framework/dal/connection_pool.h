#pragma once
// The connections behind Gorm: limits on open and idle connections, a lifetime, and broken or
// closed connections dropped instead of being handed out again.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/dal/gorm.h"
#include "framework/dal/mysql_connection.h"
#include "platform/result.h"

namespace dal::detail {

class ConnectionPool {
 public:
  explicit ConnectionPool(GormOptions options);
  ~ConnectionPool();

  // A connection for one caller; waits while max_open_conns are all in use.
  common::Result<std::unique_ptr<MysqlConnection>> Acquire();
  // Takes a connection back: kept idle when it is sound, else closed. Beyond max_idle_conns a
  // connection stays idle only while callers keep asking for connections: one left unused for
  // surplus_idle_time is closed by the next call, so a burst of work does not reconnect (and
  // prepare its statements again) each time the number in use dips.
  void Release(std::unique_ptr<MysqlConnection> connection);
  void Close();
  PoolStats Stats() const;

 private:
  struct IdleConnection {
    std::unique_ptr<MysqlConnection> connection;
    std::chrono::steady_clock::time_point returned_at;
  };

  bool Expired(const MysqlConnection& connection) const;
  // Moves the surplus idle connections unused for surplus_idle_time into closing; needs the lock.
  void TrimSurplus(std::chrono::steady_clock::time_point now,
                   std::vector<std::unique_ptr<MysqlConnection>>& closing);

  const GormOptions options_;
  const size_t max_idle_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::deque<IdleConnection> idle_;  // back: most recently returned
  int64_t open_ = 0;
  int64_t in_use_ = 0;
  bool closed_ = false;
};

}  // namespace dal::detail
