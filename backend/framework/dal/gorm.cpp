#include "framework/dal/gorm.h"

#include <chrono>
#include <cstdio>

#include "framework/dal/connection_pool.h"
#include "framework/log/log.h"

namespace dal {
namespace {

using Clock = std::chrono::steady_clock;

// Errors only, one line each, with the SQL text as written: the values stay behind their "?".
void LogFailure(std::string_view sql, const std::string& error, Clock::time_point started) {
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  char took[32];
  std::snprintf(took, sizeof took, "%.3f", ms);
  std::string line = "[error] " + error + " [" + took + "ms] [rows:0] ";
  line.append(sql);
  logging::Line(line);
}

// No statement was sent: without a time and the statement, the line is the same for every
// request while the server is unreachable, and the logger writes it once a second.
void LogNoConnection(const std::string& error) { logging::Line("[error] " + error); }

// Never destroyed: background threads may still run statements while the process exits.
std::unique_ptr<Gorm>& SharedGorm() {
  static auto* db = new std::unique_ptr<Gorm>();
  return *db;
}

}  // namespace

struct Gorm::Impl {
  std::shared_ptr<detail::ConnectionPool> pool;

  // One statement on a borrowed connection; sent once more on a fresh connection when the first
  // failed before the server could have run it (a connection that died while idle).
  template <class Run>
  auto OnConnection(std::string_view sql, Run&& run)
      -> decltype(run(std::declval<detail::MysqlConnection&>())) {
    Clock::time_point started = Clock::now();
    for (int attempt = 0;; ++attempt) {
      auto connection = pool->Acquire();
      if (!connection.ok()) {
        LogNoConnection(connection.error());
        return std::move(connection).TakeError();
      }
      auto result = run(**connection);
      bool again = !result.ok() && (*connection)->retryable() && attempt == 0;
      pool->Release(std::move(*connection));
      if (result.ok()) return result;
      if (!again) {
        LogFailure(sql, result.error(), started);
        return result;
      }
    }
  }
};

Gorm::Gorm(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Gorm::~Gorm() { Close(); }

common::Result<std::unique_ptr<Gorm>> Gorm::Open(const GormOptions& options) {
  if (options.host.empty()) return common::MakeError("mysql: no host given");
  auto impl = std::make_unique<Impl>();
  impl->pool = std::make_shared<detail::ConnectionPool>(options);
  return std::unique_ptr<Gorm>(new Gorm(std::move(impl)));
}

common::Result<ExecResult> Gorm::Exec(std::string_view sql, const Args& args) {
  return impl_->OnConnection(sql, [&](detail::MysqlConnection& c) { return c.Exec(sql, args); });
}

common::Status Gorm::QueryRows(std::string_view sql, const Args& args, RowReader& reader) {
  return impl_->OnConnection(
      sql, [&](detail::MysqlConnection& c) { return c.QueryRows(sql, args, reader); });
}

common::Status Gorm::Ping() {
  auto connection = impl_->pool->Acquire();
  if (!connection.ok()) return std::move(connection).TakeError();
  common::Status status = (*connection)->Ping();
  impl_->pool->Release(std::move(*connection));
  return status;
}

void Gorm::Close() { impl_->pool->Close(); }

PoolStats Gorm::Stats() const { return impl_->pool->Stats(); }

struct Transaction::Impl {
  std::shared_ptr<detail::ConnectionPool> pool;
  std::unique_ptr<detail::MysqlConnection> connection;  // null once committed or rolled back

  common::Error Done() const {
    return common::MakeError("sql: transaction has already been committed or rolled back");
  }

  void Finish(std::string_view command) {
    if (connection == nullptr) return;
    // A broken connection is dropped on release; the server rolls back what it held.
    if (!connection->broken()) {
      common::Status status = connection->Command(command);
      if (!status.ok()) LogFailure(command, status.error(), Clock::now());
    }
    pool->Release(std::move(connection));
  }
};

Transaction::Transaction(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Transaction::~Transaction() { Rollback(); }

common::Result<std::unique_ptr<Transaction>> Transaction::Begin(Gorm& db) {
  constexpr std::string_view kBegin = "START TRANSACTION";
  Clock::time_point started = Clock::now();
  for (int attempt = 0;; ++attempt) {
    auto connection = db.impl_->pool->Acquire();
    if (!connection.ok()) {
      LogNoConnection(connection.error());
      return std::move(connection).TakeError();
    }
    common::Status status = (*connection)->Command(kBegin);
    if (status.ok()) {
      auto impl = std::make_unique<Impl>();
      impl->pool = db.impl_->pool;
      impl->connection = std::move(*connection);
      return std::unique_ptr<Transaction>(new Transaction(std::move(impl)));
    }
    bool again = (*connection)->retryable() && attempt == 0;
    db.impl_->pool->Release(std::move(*connection));
    if (!again) {
      LogFailure(kBegin, status.error(), started);
      return std::move(status).TakeError();
    }
  }
}

common::Result<ExecResult> Transaction::Exec(std::string_view sql, const Args& args) {
  if (impl_->connection == nullptr) return impl_->Done();
  Clock::time_point started = Clock::now();
  auto result = impl_->connection->Exec(sql, args);
  if (!result.ok()) LogFailure(sql, result.error(), started);
  return result;
}

common::Status Transaction::QueryRows(std::string_view sql, const Args& args, RowReader& reader) {
  if (impl_->connection == nullptr) return impl_->Done();
  Clock::time_point started = Clock::now();
  common::Status result = impl_->connection->QueryRows(sql, args, reader);
  if (!result.ok()) LogFailure(sql, result.error(), started);
  return result;
}

common::Status Transaction::Commit() {
  if (impl_->connection == nullptr) return impl_->Done();
  Clock::time_point started = Clock::now();
  common::Status status = impl_->connection->Command("COMMIT");
  if (!status.ok()) {
    LogFailure("COMMIT", status.error(), started);
    // The server rolls back what it could not commit; ROLLBACK keeps a sound connection clean.
    impl_->Finish("ROLLBACK");
    return status;
  }
  impl_->pool->Release(std::move(impl_->connection));
  return common::Ok();
}

void Transaction::Rollback() { impl_->Finish("ROLLBACK"); }

common::Error DatabaseClosed() {
  return common::MakeError(common::ErrorKind::kUnavailable, "sql: database is closed",
                           common::Store::kDatabase);
}

Gorm* GormDb() { return SharedGorm().get(); }

void SetGormDb(std::unique_ptr<Gorm> db) { SharedGorm() = std::move(db); }

void CloseDal() {
  if (Gorm* db = GormDb()) db->Close();
}

}  // namespace dal
