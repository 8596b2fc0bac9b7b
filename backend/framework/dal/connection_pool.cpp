/*
 * Lends database connections and keeps the counts that enforce the limits. Acquire prefers the
 * most recently returned idle connection, opens a new one while the limit allows, and otherwise
 * waits on freed_ for a Release, a failed connect or Close. Whenever mutex_ is free, open_ equals
 * in_use_ plus the idle ones, and both counts include slots reserved for connects under way.
 * Connecting and closing are slow, so they are done without the lock.
 */
#include "framework/dal/connection_pool.h"

#include <algorithm>
#include <vector>

namespace dal::detail {
namespace {

// An idle limit above the open limit is cut down to it: 10 idle with 5 open gives 5. A negative
// value becomes 0.
size_t IdleLimit(const GormOptions& options) {
  int64_t limit = std::max<int64_t>(options.max_idle_conns, 0);
  if (options.max_open_conns > 0) limit = std::min(limit, options.max_open_conns);
  return static_cast<size_t>(limit);
}

}  // namespace

ConnectionPool::ConnectionPool(GormOptions options)
    : options_(std::move(options)), max_idle_(IdleLimit(options_)) {}

ConnectionPool::~ConnectionPool() { Close(); }

bool ConnectionPool::Expired(const MysqlConnection& connection) const {
  return options_.conn_max_lifetime.count() > 0 &&
         std::chrono::steady_clock::now() - connection.created_at() >= options_.conn_max_lifetime;
}

common::Result<std::unique_ptr<MysqlConnection>> ConnectionPool::Acquire() {
  // Declared before the lock, so on return the lock is released first and only then are these
  // closed.
  std::vector<std::unique_ptr<MysqlConnection>> stale;  // closed outside the lock
  std::unique_lock lock(mutex_);
  while (true) {
    if (closed_) return DatabaseClosed();
    TrimSurplus(std::chrono::steady_clock::now(), stale);
    if (!idle_.empty()) {
      std::unique_ptr<MysqlConnection> connection = std::move(idle_.back().connection);
      idle_.pop_back();
      ++in_use_;
      // The liveness check is a system call: made without the lock, which every statement takes.
      lock.unlock();
      if (!Expired(*connection) && !connection->LooksClosed()) return connection;
      stale.push_back(std::move(connection));
      lock.lock();
      --in_use_;
      --open_;
      continue;
    }
    if (options_.max_open_conns <= 0 || open_ < options_.max_open_conns) {
      // The slot is counted before unlocking, so that other callers cannot exceed the limit during
      // the connect; a failure gives it back.
      ++open_;
      ++in_use_;
      lock.unlock();
      stale.clear();
      auto connection = MysqlConnection::Connect(options_);
      if (!connection.ok()) {
        lock.lock();
        --open_;
        --in_use_;
        freed_.notify_one();
      }
      return connection;
    }
    freed_.wait(lock);
  }
}

void ConnectionPool::Release(std::unique_ptr<MysqlConnection> connection) {
  if (connection == nullptr) return;
  std::vector<std::unique_ptr<MysqlConnection>> closing;  // closed outside the lock
  std::unique_lock lock(mutex_);
  --in_use_;
  auto now = std::chrono::steady_clock::now();
  if (!closed_ && !connection->broken() && !Expired(*connection)) {
    idle_.push_back({std::move(connection), now});
  } else {
    --open_;
  }
  TrimSurplus(now, closing);
  lock.unlock();
  freed_.notify_one();
  connection.reset();
}

void ConnectionPool::TrimSurplus(std::chrono::steady_clock::time_point now,
                                 std::vector<std::unique_ptr<MysqlConnection>>& closing) {
  // The front has been idle longest, so the loop can stop at the first one still recent enough.
  while (idle_.size() > max_idle_ &&
         now - idle_.front().returned_at >= options_.surplus_idle_time) {
    closing.push_back(std::move(idle_.front().connection));
    idle_.pop_front();
    --open_;
  }
}

void ConnectionPool::Close() {
  std::deque<IdleConnection> idle;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    // Borrowed connections stay counted until Release, which closes them because closed_ is set.
    idle.swap(idle_);
    open_ -= static_cast<int64_t>(idle.size());
  }
  freed_.notify_all();
}

PoolStats ConnectionPool::Stats() const {
  std::lock_guard lock(mutex_);
  PoolStats stats;
  stats.open = open_;
  stats.in_use = in_use_;
  stats.idle = static_cast<int64_t>(idle_.size());
  return stats;
}

}  // namespace dal::detail
