#pragma once
// One MariaDB client connection with its cache of prepared statements. Not thread-safe: the pool
// hands it to one caller at a time.

#include <chrono>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "framework/dal/executor.h"
#include "framework/dal/gorm.h"
#include "platform/result.h"

typedef struct st_mysql MYSQL;
typedef struct st_mysql_stmt MYSQL_STMT;

namespace dal::detail {

// The buffers a statement's result columns are fetched into.
struct BoundColumns;

// A prepared statement, with the buffers of its last result kept for the next.
struct Prepared {
  Prepared();
  ~Prepared();
  MYSQL_STMT* stmt = nullptr;
  std::unique_ptr<BoundColumns> columns;
};

// Prepared statements by SQL text, least recently used dropped first.
class StatementCache {
 public:
  explicit StatementCache(size_t capacity) : capacity_(capacity) {}
  ~StatementCache();
  Prepared* Find(std::string_view sql);
  Prepared* Put(std::string_view sql, MYSQL_STMT* stmt);
  void Clear();

 private:
  using Entry = std::pair<std::string, Prepared>;
  size_t capacity_;
  std::list<Entry> order_;  // front: most recently used
  // Keyed by views of the texts in order_, whose nodes never move: a look-up copies nothing.
  std::unordered_map<std::string_view, std::list<Entry>::iterator> by_sql_;
};

// The kind of a MariaDB error number, server's or client's: 1062 a duplicate key; the client's
// connection failures and a server that is going away or refuses more connections unavailable;
// values the column cannot take bad input; anything else other.
common::ErrorKind MysqlErrorKind(unsigned code);

// The error of a MariaDB failure: "Error <code> (<sqlstate>): <message>", with its kind.
common::Error MysqlError(unsigned code, std::string_view sqlstate, std::string_view message);

class MysqlConnection {
 public:
  static common::Result<std::unique_ptr<MysqlConnection>> Connect(const GormOptions& options);
  ~MysqlConnection();
  MysqlConnection(const MysqlConnection&) = delete;
  MysqlConnection& operator=(const MysqlConnection&) = delete;

  common::Result<ExecResult> Exec(std::string_view sql, const Args& args);
  common::Status QueryRows(std::string_view sql, const Args& args, RowReader& reader);
  // A statement without values over the plain text protocol (transaction control).
  common::Status Command(std::string_view sql);
  common::Status Ping();

  // The network failed (any client error): the connection must not be used again.
  bool broken() const { return broken_; }
  // The last failure happened before the server could have run anything, so the statement may
  // be sent again on another connection.
  bool retryable() const { return retryable_; }
  // The server closed its side while the connection was idle (killed, timed out, restarted).
  bool LooksClosed() const;
  std::chrono::steady_clock::time_point created_at() const { return created_at_; }
  uint64_t server_thread_id() const;

 private:
  explicit MysqlConnection(MYSQL* mysql);
  common::Status Run(std::string_view sql, const Args& args, RowReader* rows, ExecResult* result);
  common::Status RunText(std::string_view sql, RowReader* rows, ExecResult* result);
  common::Error Fail(unsigned code, std::string_view sqlstate, std::string_view message,
                     bool before_execution);

  MYSQL* mysql_;
  StatementCache cache_;
  bool broken_ = false;
  bool retryable_ = false;
  std::chrono::steady_clock::time_point created_at_;
};

}  // namespace dal::detail
