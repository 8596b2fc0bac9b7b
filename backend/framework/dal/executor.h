#pragma once
// Statements with bound values, and rows read back into described records.
//
// SQL text never holds input: values go to "?" placeholders, column and order names come from
// descriptors or fixed texts. Every value reaches the server through a prepared statement.

#include <cstdint>
#include <optional>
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
  virtual common::Result<RowSet> Query(std::string_view sql, const Args& args) = 0;
};

template <class... A>
Args MakeArgs(const A&... values) {
  return Args{record::ValueTraits<std::remove_cvref_t<A>>::ToSql(values)...};
}

// For each field of T in declared order, the first column of the same name (-1: none). Made
// once per result: matching names per row costs fields x columns string compares.
template <record::Described T>
std::vector<int> ColumnsOfFields(const RowSet& set) {
  const auto& fields = record::Fields<T>();
  std::vector<int> columns(fields.size(), -1);
  for (size_t f = 0; f < fields.size(); ++f) {
    if (fields[f].column.empty()) continue;
    for (size_t c = 0; c < set.columns.size(); ++c) {
      if (set.columns[c] == fields[f].column) {
        columns[f] = static_cast<int>(c);
        break;
      }
    }
  }
  return columns;
}

// Which fields of a ColumnsOfFields map may take their text out of the row instead of copying
// it: the last field reading each column.
inline std::vector<bool> FieldsTakingTheirCell(const std::vector<int>& columns) {
  std::vector<bool> taking(columns.size(), false);
  for (size_t f = 0; f < columns.size(); ++f) {
    taking[f] = columns[f] >= 0;
    for (size_t later = f + 1; later < columns.size() && taking[f]; ++later)
      taking[f] = columns[later] != columns[f];
  }
  return taking;
}

// Fills one record from a row through the maps made by ColumnsOfFields<T>(set) and
// FieldsTakingTheirCell; text fields take their cell's string, so the row is read once.
template <record::Described T>
common::Status ReadRow(RowSet& set, const std::vector<int>& columns,
                       const std::vector<bool>& taking, size_t row, T& out) {
  common::Status status;
  auto& values = set.rows[row];
  size_t f = 0;
  record::ForEachField(out, [&](const record::FieldMeta& meta, auto& member) {
    const size_t field = f++;
    const int c = columns[field];
    if (!status.ok() || c < 0) return;
    using V = std::remove_cvref_t<decltype(member)>;
    if constexpr (std::is_same_v<V, std::string>) {
      if (taking[field] && values[c]) {
        member = std::move(*values[c]);
        return;
      }
    }
    if constexpr (!record::Described<V>) {
      std::optional<std::string_view> text;
      if (values[c]) text = *values[c];
      auto read = record::ValueTraits<V>::FromSql(text, member);
      if (!read.ok())
        status =
            common::MakeError("sql: Scan error on column " + meta.column + ": " + read.error());
    }
  });
  return status;
}

// Fills one record from a row, matching columns by name; columns without a field are ignored.
// The row's text cells are taken, as above.
template <record::Described T>
common::Status ReadRow(RowSet& set, size_t row, T& out) {
  const std::vector<int> columns = ColumnsOfFields<T>(set);
  return ReadRow(set, columns, FieldsTakingTheirCell(columns), row, out);
}

template <record::Described T>
common::Result<std::vector<T>> Select(Executor& ex, std::string_view sql, const Args& args) {
  ASSIGN_OR_RETURN(RowSet set, ex.Query(sql, args));
  const std::vector<int> columns = ColumnsOfFields<T>(set);
  const std::vector<bool> taking = FieldsTakingTheirCell(columns);
  std::vector<T> out(set.rows.size());
  for (size_t i = 0; i < out.size(); ++i) RETURN_IF_ERROR(ReadRow(set, columns, taking, i, out[i]));
  return out;
}

// The first row, or the error "record not found".
template <record::Described T>
common::Result<T> SelectOne(Executor& ex, std::string_view sql, const Args& args) {
  ASSIGN_OR_RETURN(std::vector<T> rows, Select<T>(ex, sql, args));
  if (rows.empty()) return RecordNotFound();
  return std::move(rows.front());
}

// The first column of the first row as an integer (COUNT(*), MAX(...)); NULL gives 0.
common::Result<int64_t> SelectInt(Executor& ex, std::string_view sql, const Args& args);

}  // namespace dal
