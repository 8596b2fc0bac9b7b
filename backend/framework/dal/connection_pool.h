#pragma once
// The connections behind Gorm: limits on open and idle connections, a lifetime, and broken or
// closed connections dropped instead of being handed out again.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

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
  // Takes a connection back: kept idle when it is sound and the idle limit allows, else closed.
  void Release(std::unique_ptr<MysqlConnection> connection);
  void Close();
  PoolStats Stats() const;

 private:
  bool Expired(const MysqlConnection& connection) const;

  const GormOptions options_;
  const size_t max_idle_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::deque<std::unique_ptr<MysqlConnection>> idle_;  // back: most recently returned
  int64_t open_ = 0;
  int64_t in_use_ = 0;
  bool closed_ = false;
};

}  // namespace dal::detail
