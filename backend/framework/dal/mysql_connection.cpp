#include "framework/dal/mysql_connection.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>
#include <poll.h>

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <charconv>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

#include "framework/text/digits.h"

namespace dal::detail {
namespace {

constexpr size_t kStatementsPerConnection = 64;
constexpr size_t kMinColumnBuffer = 64;
// Column buffers up to this size stay with their statement for its next execution.
constexpr size_t kKeptColumnBytes = 8 * 1024;
// Results with up to this many columns keep their names and cells on the stack.
constexpr size_t kUsualColumns = 48;

// MariaDB's own default strict mode, spelled out so that a server configured otherwise still
// refuses bad conversions instead of storing 0 or cutting texts.
constexpr const char* kSessionSetup =
    "SET SESSION sql_mode = "
    "'STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION', "
    "time_zone = 'SYSTEM'";

bool IsClientError(unsigned code) { return code >= CR_MIN_ERROR && code <= CR_MAX_ERROR; }

void InitLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

std::string FormatError(unsigned code, std::string_view sqlstate, std::string_view message) {
  std::string out = "Error " + std::to_string(code);
  if (!sqlstate.empty()) {
    out += " (";
    out.append(sqlstate);
    out += ")";
  }
  out += ": ";
  out.append(message);
  return out;
}

// Parameter buffers that must stay alive until the statement has run.
struct BoundParams {
  std::vector<MYSQL_BIND> binds;
  std::vector<unsigned long> lengths;

  explicit BoundParams(const Args& args) : binds(args.size()), lengths(args.size()) {
    for (size_t i = 0; i < args.size(); ++i) {
      MYSQL_BIND& b = binds[i];
      std::visit(
          [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, record::SqlNull>) {
              b.buffer_type = MYSQL_TYPE_NULL;
            } else if constexpr (std::is_same_v<V, int64_t>) {
              b.buffer_type = MYSQL_TYPE_LONGLONG;
              b.buffer = const_cast<int64_t*>(&v);
            } else if constexpr (std::is_same_v<V, uint64_t>) {
              b.buffer_type = MYSQL_TYPE_LONGLONG;
              b.buffer = const_cast<uint64_t*>(&v);
              b.is_unsigned = 1;
            } else if constexpr (std::is_same_v<V, double>) {
              b.buffer_type = MYSQL_TYPE_DOUBLE;
              b.buffer = const_cast<double*>(&v);
            } else {
              b.buffer_type = MYSQL_TYPE_STRING;
              b.buffer = const_cast<char*>(v.data());
              b.buffer_length = v.size();
              lengths[i] = v.size();
              b.length = &lengths[i];
            }
          },
          args[i]);
    }
  }
};

// Dates and times written by hand as the client library would write them: its text conversion
// goes through sprintf, which took more time than the rest of reading a row.
bool FetchedAsTime(const MYSQL_FIELD& field) {
  return field.type == MYSQL_TYPE_DATE || field.type == MYSQL_TYPE_DATETIME ||
         field.type == MYSQL_TYPE_TIMESTAMP;
}

// Whole-number columns come as their value and are written with to_chars: the client library's
// text for them goes through sprintf. Zero-filled ones keep the library's padded text.
bool FetchedAsInteger(const MYSQL_FIELD& field) {
  if (field.flags & ZEROFILL_FLAG) return false;
  return field.type == MYSQL_TYPE_TINY || field.type == MYSQL_TYPE_SHORT ||
         field.type == MYSQL_TYPE_INT24 || field.type == MYSQL_TYPE_LONG ||
         field.type == MYSQL_TYPE_LONGLONG;
}

// The cells' own texts: a date-time with six fraction digits or a 64-bit number, with room.
constexpr size_t kPrintedSize = 32;

size_t PrintInteger(const MYSQL_FIELD& field, int64_t value, char* text) {
  auto written = (field.flags & UNSIGNED_FLAG)
                     ? std::to_chars(text, text + kPrintedSize, static_cast<uint64_t>(value))
                     : std::to_chars(text, text + kPrintedSize, value);
  return static_cast<size_t>(written.ptr - text);
}

// "YYYY-MM-DD", then for date-times " HH:MM:SS" and as many fraction digits as the column has.
size_t PrintTime(const MYSQL_FIELD& field, const MYSQL_TIME& t, char* text) {
  constexpr std::string_view kPattern = "0000-00-00 00:00:00.000000";
  std::copy(kPattern.begin(), kPattern.end(), text);
  text::PutDigits(text, t.year, 4);
  text::PutDigits(text + 5, t.month, 2);
  text::PutDigits(text + 8, t.day, 2);
  if (field.type == MYSQL_TYPE_DATE) return 10;
  text::PutDigits(text + 11, t.hour, 2);
  text::PutDigits(text + 14, t.minute, 2);
  text::PutDigits(text + 17, t.second, 2);
  if (field.decimals == 0 || field.decimals > 6) return 19;
  text::PutDigits(text + 20, static_cast<unsigned>(t.second_part), 6);
  return 20 + field.decimals;
}

}  // namespace

// Every column fetched as text, but dates and times as their fields; wider texts are read again
// with a buffer of their size. The text buffers of all columns are one block, left unfilled:
// a statement's columns then cost three allocations, not one each, and their statement keeps
// them for its next result. A row's cells are views on these buffers, good until the next fetch.
struct BoundColumns {
  struct Slot {
    MYSQL_TIME time;
    int64_t integer;
    unsigned long length;
    my_bool null;
    my_bool error;
    char printed[kPrintedSize];
  };
  std::vector<MYSQL_BIND> binds;
  std::vector<Slot> slots;
  std::unique_ptr<char[]> texts;
  size_t text_bytes = 0;
  std::vector<std::string> wide;  // texts longer than their buffer, read again

  BoundColumns(MYSQL_FIELD* fields, unsigned count) : binds(count), slots(count) {
    for (unsigned i = 0; i < count; ++i)
      if (!FetchedAsTime(fields[i]) && !FetchedAsInteger(fields[i]))
        text_bytes += TextBufferSize(fields[i]);
    texts.reset(new char[std::max<size_t>(text_bytes, 1)]);
    char* next = texts.get();
    for (unsigned i = 0; i < count; ++i) {
      MYSQL_BIND& b = binds[i];
      Slot& slot = slots[i];
      if (FetchedAsTime(fields[i])) {
        b.buffer_type = MYSQL_TYPE_DATETIME;
        b.buffer = &slot.time;
        b.buffer_length = sizeof(MYSQL_TIME);
      } else if (FetchedAsInteger(fields[i])) {
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &slot.integer;
        b.buffer_length = sizeof(int64_t);
        b.is_unsigned = (fields[i].flags & UNSIGNED_FLAG) != 0;
      } else {
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = next;
        b.buffer_length = TextBufferSize(fields[i]);
        next += b.buffer_length;
      }
      b.length = &slot.length;
      b.is_null = &slot.null;
      b.error = &slot.error;
    }
  }

  // Column i of the row just fetched, into out; false when a wide text could not be read again.
  bool Read(MYSQL_STMT* stmt, const MYSQL_FIELD& field, unsigned i, Cell& out) {
    Slot& slot = slots[i];
    const MYSQL_BIND& bound = binds[i];
    if (slot.null) {
      out.reset();
    } else if (bound.buffer_type == MYSQL_TYPE_DATETIME) {
      out.emplace(slot.printed, PrintTime(field, slot.time, slot.printed));
    } else if (bound.buffer_type == MYSQL_TYPE_LONGLONG) {
      out.emplace(slot.printed, PrintInteger(field, slot.integer, slot.printed));
    } else if (slot.length <= bound.buffer_length) {
      out.emplace(static_cast<const char*>(bound.buffer), slot.length);
    } else {
      if (!ReadWide(stmt, i)) return false;
      out.emplace(wide[i]);
    }
    return true;
  }

  bool ReadWide(MYSQL_STMT* stmt, unsigned i) {
    if (wide.empty()) wide.resize(slots.size());
    std::string& text = wide[i];
    const unsigned long length = slots[i].length;
    text.assign(length, '\0');
    unsigned long wide_length = 0;
    MYSQL_BIND bind{};
    bind.buffer_type = MYSQL_TYPE_STRING;
    bind.buffer = text.data();
    bind.buffer_length = length;
    bind.length = &wide_length;
    if (mysql_stmt_fetch_column(stmt, &bind, i, 0) != 0) return false;
    text.resize(std::min<unsigned long>(wide_length, length));
    return true;
  }

  // Whether these buffers take a result of these columns: the same kinds, each text as long.
  bool Fit(const MYSQL_FIELD* fields, unsigned count) const {
    if (count != binds.size()) return false;
    for (unsigned i = 0; i < count; ++i) {
      const MYSQL_BIND& b = binds[i];
      if (FetchedAsTime(fields[i])) {
        if (b.buffer_type != MYSQL_TYPE_DATETIME) return false;
      } else if (FetchedAsInteger(fields[i])) {
        if (b.buffer_type != MYSQL_TYPE_LONGLONG ||
            b.is_unsigned != ((fields[i].flags & UNSIGNED_FLAG) != 0))
          return false;
      } else if (b.buffer_type != MYSQL_TYPE_STRING ||
                 b.buffer_length < TextBufferSize(fields[i])) {
        return false;
      }
    }
    return true;
  }

  static size_t TextBufferSize(const MYSQL_FIELD& field) {
    return std::max<size_t>(kMinColumnBuffer, field.max_length + 1);
  }
};

common::ErrorKind MysqlErrorKind(unsigned code) {
  switch (code) {
    case ER_DUP_ENTRY:
      return common::ErrorKind::kDuplicateKey;
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case ER_CON_COUNT_ERROR:
    case ER_SERVER_SHUTDOWN:
    case ER_CONNECTION_KILLED:
      return common::ErrorKind::kUnavailable;
    case ER_BAD_NULL_ERROR:
    case ER_WARN_DATA_OUT_OF_RANGE:
    case WARN_DATA_TRUNCATED:
    case ER_TRUNCATED_WRONG_VALUE:
    case ER_TRUNCATED_WRONG_VALUE_FOR_FIELD:
    case ER_DATA_TOO_LONG:
      return common::ErrorKind::kBadInput;
    default:
      return common::ErrorKind::kOther;
  }
}

common::Error MysqlError(unsigned code, std::string_view sqlstate, std::string_view message) {
  common::ErrorKind kind = MysqlErrorKind(code);
  return common::MakeError(
      kind, FormatError(code, sqlstate, message),
      kind == common::ErrorKind::kUnavailable ? common::Store::kDatabase : common::Store::kNone);
}

Prepared::Prepared() = default;
Prepared::~Prepared() = default;

StatementCache::~StatementCache() { Clear(); }

void StatementCache::Clear() {
  for (auto& [sql, prepared] : order_) mysql_stmt_close(prepared.stmt);
  by_sql_.clear();
  order_.clear();
}

Prepared* StatementCache::Find(std::string_view sql) {
  auto it = by_sql_.find(sql);
  if (it == by_sql_.end()) return nullptr;
  order_.splice(order_.begin(), order_, it->second);
  return &it->second->second;
}

Prepared* StatementCache::Put(std::string_view sql, MYSQL_STMT* stmt) {
  order_.emplace_front(std::piecewise_construct, std::forward_as_tuple(sql), std::tuple<>());
  order_.front().second.stmt = stmt;
  by_sql_[order_.front().first] = order_.begin();
  while (order_.size() > capacity_) {
    by_sql_.erase(order_.back().first);
    mysql_stmt_close(order_.back().second.stmt);
    order_.pop_back();
  }
  return &order_.front().second;
}

MysqlConnection::MysqlConnection(MYSQL* mysql)
    : mysql_(mysql),
      cache_(kStatementsPerConnection),
      created_at_(std::chrono::steady_clock::now()) {}

MysqlConnection::~MysqlConnection() {
  // Statements first: closing them needs the connection.
  cache_.Clear();
  mysql_close(mysql_);
}

common::Result<std::unique_ptr<MysqlConnection>> MysqlConnection::Connect(
    const GormOptions& options) {
  InitLibraryOnce();
  MYSQL* mysql = mysql_init(nullptr);
  if (mysql == nullptr) return common::MakeError("mysql_init: out of memory");
  // A server that stops answering (stopped, hung, cut off) fails the statement instead of holding
  // its handler for ever.
  auto connect_timeout = static_cast<unsigned>(options.connect_timeout.count());
  auto read_timeout = static_cast<unsigned>(options.read_timeout.count());
  unsigned protocol = MYSQL_PROTOCOL_TCP;  // also for "localhost", which would mean the socket
  my_bool reconnect = 0;
  std::string charset = options.charset.empty() ? "utf8mb4" : options.charset;
  if (connect_timeout > 0) mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connect_timeout);
  if (read_timeout > 0) {
    mysql_options(mysql, MYSQL_OPT_READ_TIMEOUT, &read_timeout);
    mysql_options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &read_timeout);
  }
  mysql_options(mysql, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_options(mysql, MYSQL_OPT_RECONNECT, &reconnect);
  mysql_options(mysql, MYSQL_SET_CHARSET_NAME, charset.c_str());
  mysql_options(mysql, MYSQL_INIT_COMMAND, kSessionSetup);
  if (mysql_real_connect(mysql, options.host.c_str(), options.username.c_str(),
                         options.password.c_str(), options.database.c_str(),
                         static_cast<unsigned>(options.port), nullptr, 0) == nullptr) {
    common::Error error = MysqlError(mysql_errno(mysql), mysql_sqlstate(mysql), mysql_error(mysql));
    mysql_close(mysql);
    return error;
  }
  return std::unique_ptr<MysqlConnection>(new MysqlConnection(mysql));
}

common::Error MysqlConnection::Fail(unsigned code, std::string_view sqlstate,
                                    std::string_view message, bool before_execution) {
  if (IsClientError(code)) {
    broken_ = true;
    retryable_ = before_execution || code == CR_SERVER_GONE_ERROR;
  }
  return MysqlError(code, sqlstate, message);
}

bool MysqlConnection::LooksClosed() const {
  pollfd p{static_cast<int>(mysql_get_socket(mysql_)), POLLIN | POLLRDHUP, 0};
  if (p.fd < 0) return true;
  // An idle connection has nothing to read: data or a hang-up means the server is gone.
  return poll(&p, 1, 0) != 0;
}

uint64_t MysqlConnection::server_thread_id() const { return mysql_thread_id(mysql_); }

common::Result<ExecResult> MysqlConnection::Exec(std::string_view sql, const Args& args) {
  ExecResult result;
  RETURN_IF_ERROR(Run(sql, args, nullptr, &result));
  return result;
}

common::Status MysqlConnection::QueryRows(std::string_view sql, const Args& args,
                                          RowReader& reader) {
  ExecResult ignored;
  return Run(sql, args, &reader, &ignored);
}

common::Status MysqlConnection::Command(std::string_view sql) {
  ExecResult ignored;
  return RunText(sql, nullptr, &ignored);
}

common::Status MysqlConnection::Ping() {
  retryable_ = false;
  if (mysql_ping(mysql_) != 0) {
    return Fail(mysql_errno(mysql_), mysql_sqlstate(mysql_), mysql_error(mysql_), true);
  }
  return common::Ok();
}

common::Status MysqlConnection::RunText(std::string_view sql, RowReader* rows, ExecResult* result) {
  retryable_ = false;
  if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) {
    return Fail(mysql_errno(mysql_), mysql_sqlstate(mysql_), mysql_error(mysql_), false);
  }
  bool first = true;
  common::Status read;  // the reader's refusal of a row: the rest are still read off the wire
  do {
    MYSQL_RES* res = mysql_store_result(mysql_);
    if (res == nullptr) {
      if (mysql_field_count(mysql_) != 0) {
        return Fail(mysql_errno(mysql_), mysql_sqlstate(mysql_), mysql_error(mysql_), false);
      }
      if (first) {
        result->rows_affected = mysql_affected_rows(mysql_);
        result->last_insert_id = mysql_insert_id(mysql_);
      }
    } else {
      if (first && rows != nullptr) {
        unsigned count = mysql_num_fields(res);
        MYSQL_FIELD* fields = mysql_fetch_fields(res);
        std::vector<std::string_view> names(count);
        for (unsigned i = 0; i < count; ++i) names[i] = fields[i].name;
        std::vector<Cell> cells(count);
        rows->Start(names, mysql_num_rows(res));
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
          if (!read.ok()) continue;
          unsigned long* lengths = mysql_fetch_lengths(res);
          for (unsigned i = 0; i < count; ++i)
            cells[i] = row[i] == nullptr ? Cell() : Cell(std::string_view(row[i], lengths[i]));
          read = rows->Row(cells);
        }
      }
      mysql_free_result(res);
    }
    first = false;
  } while (mysql_next_result(mysql_) == 0);
  if (mysql_errno(mysql_) != 0) {
    return Fail(mysql_errno(mysql_), mysql_sqlstate(mysql_), mysql_error(mysql_), false);
  }
  return read;
}

namespace {

// The statement's buffers when they take this result, else new ones.
BoundColumns& ColumnsFor(Prepared& prepared, MYSQL_FIELD* fields, unsigned count) {
  if (prepared.columns && prepared.columns->Fit(fields, count)) return *prepared.columns;
  prepared.columns = std::make_unique<BoundColumns>(fields, count);
  return *prepared.columns;
}

// Buffers made large by a long text are not kept: every cached statement of every connection
// would hold its largest result's size.
void KeepColumnsIfSmall(Prepared& prepared) {
  if (!prepared.columns) return;
  if (prepared.columns->text_bytes > kKeptColumnBytes) return prepared.columns.reset();
  prepared.columns->wide.clear();
}

}  // namespace

common::Status MysqlConnection::Run(std::string_view sql_view, const Args& args, RowReader* rows,
                                    ExecResult* result) {
  retryable_ = false;
  std::string_view sql = sql_view;
  Prepared* prepared = cache_.Find(sql);
  if (prepared == nullptr) {
    MYSQL_STMT* stmt = mysql_stmt_init(mysql_);
    if (stmt == nullptr) {
      return Fail(mysql_errno(mysql_), mysql_sqlstate(mysql_), mysql_error(mysql_), true);
    }
    if (mysql_stmt_prepare(stmt, sql.data(), sql.size()) != 0) {
      unsigned code = mysql_stmt_errno(stmt);
      std::string state = mysql_stmt_sqlstate(stmt);
      std::string message = mysql_stmt_error(stmt);
      mysql_stmt_close(stmt);
      // A few statements cannot be prepared; without values they may go as plain text.
      if (code == ER_UNSUPPORTED_PS && args.empty()) return RunText(sql, rows, result);
      return Fail(code, state, message, true);
    }
    my_bool update_max_length = 1;
    mysql_stmt_attr_set(stmt, STMT_ATTR_UPDATE_MAX_LENGTH, &update_max_length);
    prepared = cache_.Put(sql, stmt);
  }
  MYSQL_STMT* stmt = prepared->stmt;
  auto stmt_error = [&](bool before_execution) {
    common::Error error = Fail(mysql_stmt_errno(stmt), mysql_stmt_sqlstate(stmt),
                               mysql_stmt_error(stmt), before_execution);
    if (!broken_) {
      mysql_stmt_free_result(stmt);
      mysql_stmt_reset(stmt);
    }
    return error;
  };

  unsigned expected = mysql_stmt_param_count(stmt);
  if (expected != args.size()) {
    return common::MakeError("sql: expected " + std::to_string(expected) + " arguments, got " +
                             std::to_string(args.size()));
  }
  BoundParams params(args);
  if (!args.empty() && mysql_stmt_bind_param(stmt, params.binds.data()) != 0) {
    return stmt_error(true);
  }
  if (mysql_stmt_execute(stmt) != 0) return stmt_error(false);

  // The statement's own column descriptions: mysql_stmt_result_metadata would copy all of them,
  // every name and text, on every execution.
  const unsigned count = mysql_stmt_field_count(stmt);
  common::Status read;  // the reader's refusal of a row: the rest are still fetched
  if (count == 0) {
    result->rows_affected = mysql_stmt_affected_rows(stmt);
    result->last_insert_id = mysql_stmt_insert_id(stmt);
  } else {
    if (mysql_stmt_store_result(stmt) != 0) return stmt_error(false);
    MYSQL_FIELD* fields = mariadb_stmt_fetch_fields(stmt);
    if (fields == nullptr) return stmt_error(false);
    BoundColumns& columns = ColumnsFor(*prepared, fields, count);
    if (mysql_stmt_bind_result(stmt, columns.binds.data()) != 0) return stmt_error(false);
    if (rows != nullptr) {
      boost::container::small_vector<std::string_view, kUsualColumns> names(count);
      for (unsigned i = 0; i < count; ++i) names[i] = fields[i].name;
      rows->Start(names, mysql_stmt_num_rows(stmt));
    }
    boost::container::small_vector<Cell, kUsualColumns> cells(count);
    while (true) {
      int fetched = mysql_stmt_fetch(stmt);
      if (fetched == MYSQL_NO_DATA) break;
      if (fetched == 1) return stmt_error(false);
      if (rows == nullptr || !read.ok()) continue;
      for (unsigned i = 0; i < count; ++i) {
        if (!columns.Read(stmt, fields[i], i, cells[i])) return stmt_error(false);
      }
      read = rows->Row(cells);
    }
    result->rows_affected = mysql_stmt_num_rows(stmt);
  }
  KeepColumnsIfSmall(*prepared);
  // Results of a CALL beyond the first are not used, but must be read before the next statement.
  while (mysql_stmt_more_results(stmt) && mysql_stmt_next_result(stmt) == 0) {
    mysql_stmt_free_result(stmt);
  }
  mysql_stmt_free_result(stmt);
  return read;
}

}  // namespace dal::detail
