#pragma once
// The process-wide database handle: a pool of MariaDB connections.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/dal/executor.h"
#include "platform/result.h"

namespace dal {

struct GormOptions {
  std::string host;
  int64_t port = 0;
  std::string database;
  std::string username;
  std::string password;
  std::string charset;         // connection character set (utf8mb4)
  int64_t max_open_conns = 0;  // 0: no limit
  // Idle connections kept however long they go unused; those beyond it are closed once unused
  // for surplus_idle_time (0: at once).
  int64_t max_idle_conns = 0;
  std::chrono::seconds conn_max_lifetime{3600};
  // Longest wait for a new connection to be set up, and for the server on one read or write of
  // a statement (0: no limit), so that a server that stops answering fails the caller.
  std::chrono::seconds connect_timeout{10};
  std::chrono::seconds read_timeout{30};
  std::chrono::milliseconds surplus_idle_time{10000};
};

struct PoolStats {
  int64_t open = 0;  // connections currently open (idle + in use)
  int64_t in_use = 0;
  int64_t idle = 0;
};

// Thread-safe. Each Exec/Query borrows a connection for the one statement (prepared, values
// bound), waiting when max_open_conns are all in use. A connection that failed at the network
// level is dropped instead of being returned to the pool. Every session runs in strict mode,
// utf8mb4, local time zone.
class Gorm : public Executor {
 public:
  static common::Result<std::unique_ptr<Gorm>> Open(const GormOptions& options);
  ~Gorm() override;

  common::Result<ExecResult> Exec(std::string_view sql, const Args& args) override;
  common::Status QueryRows(std::string_view sql, const Args& args, RowReader& reader) override;

  common::Status Ping();
  // Closes every idle connection and refuses new work; connections in use close when returned.
  void Close();
  PoolStats Stats() const;

  struct Impl;

 private:
  explicit Gorm(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  friend class Transaction;
};

// One open transaction on one connection of the pool. The destructor rolls back what was not
// committed.
class Transaction : public Executor {
 public:
  static common::Result<std::unique_ptr<Transaction>> Begin(Gorm& db);
  ~Transaction() override;

  common::Result<ExecResult> Exec(std::string_view sql, const Args& args) override;
  common::Status QueryRows(std::string_view sql, const Args& args, RowReader& reader) override;
  common::Status Commit();
  void Rollback();

  struct Impl;

 private:
  explicit Transaction(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Runs body(Transaction&) -> common::Status in one transaction: commits when it succeeds, rolls
// back when it fails (or throws), and returns the body's (or the commit's) error.
template <class Body>
common::Status WithTransaction(Gorm& db, Body&& body) {
  auto tx = Transaction::Begin(db);
  if (!tx.ok()) return std::move(tx).TakeError();
  common::Status status = body(**tx);
  if (!status.ok()) {
    (*tx)->Rollback();
    return status;
  }
  return (*tx)->Commit();
}

// The error of work asked of a closed pool, or before the shared handle is set: the database is
// unavailable ("sql: database is closed").
common::Error DatabaseClosed();

// The shared handle set once at start-up (nullptr before).
Gorm* GormDb();
void SetGormDb(std::unique_ptr<Gorm> db);
// Shutdown: closes the pool when it is set; errors are ignored.
void CloseDal();

}  // namespace dal
