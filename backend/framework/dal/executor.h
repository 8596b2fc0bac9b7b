#pragma once
// Statements with bound values, and rows read back into described records.
//
// SQL text never holds input: values go to "?" placeholders, column and order names come from
// descriptors or fixed texts. Every value reaches the server through a prepared statement.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/record/record.h"
#include "framework/record/sql_value.h"
#include "platform/result.h"

namespace dal {

using record::SqlValue;
using Args = std::vector<SqlValue>;

// The exact text of the error of a read that found no row.
inline constexpr std::string_view kRecordNotFound = "record not found";

// The error of a read that found no row: kind not found, text "record not found".
inline common::Error RecordNotFound() {
  return common::MakeError(common::ErrorKind::kNotFound, std::string(kRecordNotFound));
}

struct ExecResult {
  uint64_t rows_affected = 0;
  uint64_t last_insert_id = 0;
};

// One cell of a fetched row: the column's text as MySQL prints it, nullopt for NULL.
using Cell = std::optional<std::string_view>;

// Takes a result as it is fetched, without a copy of each cell: Start with the column names and
// the number of rows, then each row, whose cells last until the next one. A statement sent once
// more (its connection died before it ran) starts again, and Start then begins the result anew.
class RowReader {
 public:
  virtual ~RowReader() = default;
  virtual void Start(std::span<const std::string_view> columns, size_t rows) = 0;
  virtual common::Status Row(std::span<const Cell> cells) = 0;
};

// Result rows in text form: every column as MySQL prints it, nullopt for NULL.
struct RowSet {
  std::vector<std::string> columns;
  std::vector<std::vector<std::optional<std::string>>> rows;
};

// Runs statements: the pool (each call borrows a connection) or one open transaction.
class Executor {
 public:
  virtual ~Executor() = default;
  virtual common::Result<ExecResult> Exec(std::string_view sql, const Args& args) = 0;
  // Hands each row of the result to reader as it is fetched.
  virtual common::Status QueryRows(std::string_view sql, const Args& args, RowReader& reader) = 0;
  // The whole result, each cell copied.
  common::Result<RowSet> Query(std::string_view sql, const Args& args);
};

template <class... A>
Args MakeArgs(const A&... values) {
  return Args{record::ValueTraits<std::remove_cvref_t<A>>::ToSql(values)...};
}

// For each field of T in declared order, the first column of the same name (-1: none). Made
// once per result: matching names per row costs fields x columns string compares.
template <record::Described T>
std::vector<int> ColumnsOfFields(std::span<const std::string_view> names) {
  const auto& fields = record::Fields<T>();
  std::vector<int> columns(fields.size(), -1);
  for (size_t f = 0; f < fields.size(); ++f) {
    if (fields[f].column.empty()) continue;
    for (size_t c = 0; c < names.size(); ++c) {
      if (names[c] == fields[f].column) {
        columns[f] = static_cast<int>(c);
        break;
      }
    }
  }
  return columns;
}

// Fills one record from a row's cells through the map made by ColumnsOfFields<T>.
template <record::Described T>
common::Status ReadRow(std::span<const Cell> cells, const std::vector<int>& columns, T& out) {
  common::Status status;
  size_t f = 0;
  record::ForEachField(out, [&](const record::FieldMeta& meta, auto& member) {
    const int c = columns[f++];
    if (!status.ok() || c < 0) return;
    using V = std::remove_cvref_t<decltype(member)>;
    if constexpr (!record::Described<V>) {
      auto read = record::ValueTraits<V>::FromSql(cells[c], member);
      if (!read.ok())
        status =
            common::MakeError("sql: Scan error on column " + meta.column + ": " + read.error());
    }
  });
  return status;
}

// Reads each row of a result into a record of T, matching columns by name; columns without a
// field are ignored.
template <record::Described T>
class RecordReader : public RowReader {
 public:
  explicit RecordReader(std::vector<T>& out) : out_(out) {}
  void Start(std::span<const std::string_view> columns, size_t rows) override {
    columns_ = ColumnsOfFields<T>(columns);
    out_.clear();
    out_.reserve(rows);
  }
  common::Status Row(std::span<const Cell> cells) override {
    return ReadRow(cells, columns_, out_.emplace_back());
  }

 private:
  std::vector<T>& out_;
  std::vector<int> columns_;
};

template <record::Described T>
common::Result<std::vector<T>> Select(Executor& ex, std::string_view sql, const Args& args) {
  std::vector<T> out;
  RecordReader<T> reader(out);
  RETURN_IF_ERROR(ex.QueryRows(sql, args, reader));
  return out;
}

template <record::Described T>
common::Result<T> SelectOne(Executor& ex, std::string_view sql, const Args& args) {
  ASSIGN_OR_RETURN(std::vector<T> rows, Select<T>(ex, sql, args));
  if (rows.empty()) return RecordNotFound();
  return std::move(rows.front());
}

// The first column of the first row as an integer (COUNT(*), MAX(...)); NULL gives 0.
common::Result<int64_t> SelectInt(Executor& ex, std::string_view sql, const Args& args);

}  // namespace dal
