#pragma once
// Inserts, updates, deletes and key reads written once for every described record with a
// TableName(). Column names come only from the record's descriptor; a record may name its key:
//
//   struct SysPost {
//     int64_t post_id = 0;
//     ...
//     static constexpr std::string_view TableName() { return "sys_post"; }
//     static constexpr std::string_view PrimaryKey() { return "post_id"; }
//   };
//
// Members that are records or lists are no columns and are left out.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/dal/executor.h"
#include "framework/dal/query.h"
#include "framework/record/record.h"
#include "platform/result.h"

namespace dal {

template <class T>
concept TableRecord = record::Described<T> && record::HasTableName<T>;

// Column name and value pairs of an UPDATE, in order.
using Assignments = std::vector<std::pair<std::string, SqlValue>>;

// The text of the error of an update or delete without conditions.
inline constexpr std::string_view kMissingWhere = "WHERE conditions required";

namespace detail {

template <class V>
struct IsColumnValue : std::bool_constant<!record::Described<V>> {};
template <class V>
struct IsColumnValue<std::vector<V>> : std::false_type {};

// Names come from descriptors, never from input; quoting keeps words like `status` or `order`
// usable as column names.
inline std::string QuoteName(std::string_view name) {
  std::string out = "`";
  for (char c : name) out += c == '`' ? std::string("``") : std::string(1, c);
  return out + "`";
}

// f(meta, member) for every column field of rec.
template <record::Described T, class F>
void ForEachColumn(T& rec, F&& f) {
  record::ForEachField(rec, [&](const record::FieldMeta& meta, auto& member) {
    using V = std::remove_cvref_t<decltype(member)>;
    if constexpr (IsColumnValue<V>::value) {
      if (!meta.column.empty()) f(meta, member);
    }
  });
}

template <class T>
std::string TableOf() {
  return QuoteName(T::TableName());
}

template <TableRecord T>
common::Result<SqlValue> KeyValue(const T& rec) {
  std::optional<SqlValue> key;
  detail::ForEachColumn(rec, [&](const record::FieldMeta& meta, const auto& member) {
    if (meta.column == T::PrimaryKey())
      key = record::ValueTraits<std::remove_cvref_t<decltype(member)>>::ToSql(member);
  });
  if (!key) return common::MakeError("no key column " + std::string(T::PrimaryKey()));
  return *key;
}

// A key given as a plain value or already as a SqlValue.
template <class K>
SqlValue KeyArg(const K& key) {
  if constexpr (std::is_same_v<K, SqlValue>) {
    return key;
  } else {
    return record::ValueTraits<K>::ToSql(key);
  }
}

inline common::Result<ExecResult> CheckedWhere(std::string_view where) {
  if (where.empty()) return common::MakeError(std::string(kMissingWhere));
  return ExecResult{};
}

}  // namespace detail

// INSERT of every column. A key column (T::PrimaryKey()) holding zero is left out, so that the
// database numbers the row, and receives the new id.
template <TableRecord T>
common::Result<ExecResult> Insert(Executor& ex, T& rec) {
  std::string columns;
  Args args;
  detail::ForEachColumn(rec, [&](const record::FieldMeta& meta, auto& member) {
    if constexpr (HasPrimaryKey<T>) {
      if (meta.column == T::PrimaryKey() && record::IsZeroValue(member)) return;
    }
    columns += (columns.empty() ? "" : ", ") + detail::QuoteName(meta.column);
    args.push_back(record::ValueTraits<std::remove_cvref_t<decltype(member)>>::ToSql(member));
  });
  std::string sql = "INSERT INTO " + detail::TableOf<T>() + " (" + columns + ") VALUES (" +
                    Placeholders(args.size()) + ")";
  auto result = ex.Exec(sql, args);
  if (!result.ok()) return result;
  if constexpr (HasPrimaryKey<T>) {
    detail::ForEachColumn(rec, [&](const record::FieldMeta& meta, auto& member) {
      using V = std::remove_cvref_t<decltype(member)>;
      if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>) {
        if (meta.column == T::PrimaryKey() && member == 0 && result->last_insert_id != 0)
          member = static_cast<V>(result->last_insert_id);
      }
    });
  }
  return result;
}

// One multi-row INSERT. The key column is left out when every record holds zero there; the new
// ids (consecutive for one statement) are then set in order.
template <TableRecord T>
common::Result<ExecResult> InsertAll(Executor& ex, std::vector<T>& recs) {
  if (recs.empty()) return ExecResult{};
  bool skip_key = false;
  if constexpr (HasPrimaryKey<T>) {
    skip_key = std::all_of(recs.begin(), recs.end(), [](T& rec) {
      bool zero = false;
      detail::ForEachColumn(rec, [&](const record::FieldMeta& meta, const auto& member) {
        if (meta.column == T::PrimaryKey()) zero = record::IsZeroValue(member);
      });
      return zero;
    });
  }
  std::string columns;
  std::string rows;
  Args args;
  for (size_t r = 0; r < recs.size(); ++r) {
    size_t count = 0;
    detail::ForEachColumn(recs[r], [&](const record::FieldMeta& meta, auto& member) {
      if constexpr (HasPrimaryKey<T>) {
        if (skip_key && meta.column == T::PrimaryKey()) return;
      }
      if (r == 0) columns += (columns.empty() ? "" : ", ") + detail::QuoteName(meta.column);
      args.push_back(record::ValueTraits<std::remove_cvref_t<decltype(member)>>::ToSql(member));
      ++count;
    });
    rows += (r ? ", (" : "(") + Placeholders(count) + ")";
  }
  auto result =
      ex.Exec("INSERT INTO " + detail::TableOf<T>() + " (" + columns + ") VALUES " + rows, args);
  if (!result.ok() || !skip_key) return result;
  if constexpr (HasPrimaryKey<T>) {
    for (size_t r = 0; r < recs.size(); ++r) {
      detail::ForEachColumn(recs[r], [&](const record::FieldMeta& meta, auto& member) {
        using V = std::remove_cvref_t<decltype(member)>;
        if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>) {
          if (meta.column == T::PrimaryKey()) member = static_cast<V>(result->last_insert_id + r);
        }
      });
    }
  }
  return result;
}

// The named columns of rec with their values, for UpdateColumns; a name that is no column of T
// is refused.
template <TableRecord T>
common::Result<Assignments> PickColumns(const T& rec, const std::vector<std::string>& names) {
  Assignments out;
  for (const auto& name : names) {
    bool found = false;
    detail::ForEachColumn(rec, [&](const record::FieldMeta& meta, const auto& member) {
      if (found || meta.column != name) return;
      found = true;
      out.emplace_back(name,
                       record::ValueTraits<std::remove_cvref_t<decltype(member)>>::ToSql(member));
    });
    if (!found) {
      return common::MakeError("unknown column " + name + " of " + std::string(T::TableName()));
    }
  }
  return out;
}

// UPDATE of the given columns where the condition holds. Every name must be a column of T;
// no columns is no statement; an empty condition is refused.
template <TableRecord T>
common::Result<ExecResult> UpdateColumns(Executor& ex, const Assignments& columns,
                                         std::string_view where, const Args& where_args) {
  RETURN_IF_ERROR(detail::CheckedWhere(where));
  if (columns.empty()) return ExecResult{};
  const std::vector<std::string> known = record::Columns<T>();
  std::string sets;
  Args args;
  for (const auto& [name, value] : columns) {
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      return common::MakeError("unknown column " + name + " of " + std::string(T::TableName()));
    }
    sets += (sets.empty() ? "" : ", ") + detail::QuoteName(name) + " = ?";
    args.push_back(value);
  }
  args.insert(args.end(), where_args.begin(), where_args.end());
  return ex.Exec("UPDATE " + detail::TableOf<T>() + " SET " + sets + " WHERE " + std::string(where),
                 args);
}

// UPDATE of every column but the key, for the row whose key column holds key.
template <TableRecord T, class K>
requires HasPrimaryKey<T> common::Result<ExecResult> UpdateRecord(Executor& ex, const T& rec,
                                                                  const K& key) {
  Assignments columns;
  detail::ForEachColumn(rec, [&](const record::FieldMeta& meta, const auto& member) {
    if (meta.column == T::PrimaryKey()) return;
    columns.emplace_back(meta.column,
                         record::ValueTraits<std::remove_cvref_t<decltype(member)>>::ToSql(member));
  });
  return UpdateColumns<T>(ex, columns, detail::QuoteName(T::PrimaryKey()) + " = ?",
                          Args{detail::KeyArg(key)});
}

// The same, keyed by the record's own key field.
template <TableRecord T>
requires HasPrimaryKey<T> common::Result<ExecResult> UpdateRecord(Executor& ex, const T& rec) {
  auto key = detail::KeyValue(rec);
  if (!key.ok()) return std::move(key).TakeError();
  Assignments columns;
  detail::ForEachColumn(rec, [&](const record::FieldMeta& meta, const auto& member) {
    if (meta.column == T::PrimaryKey()) return;
    columns.emplace_back(meta.column,
                         record::ValueTraits<std::remove_cvref_t<decltype(member)>>::ToSql(member));
  });
  return UpdateColumns<T>(ex, columns, detail::QuoteName(T::PrimaryKey()) + " = ?", Args{*key});
}

// DELETE where the condition holds; an empty condition is refused.
template <TableRecord T>
common::Result<ExecResult> DeleteWhere(Executor& ex, std::string_view where, const Args& args) {
  RETURN_IF_ERROR(detail::CheckedWhere(where));
  return ex.Exec("DELETE FROM " + detail::TableOf<T>() + " WHERE " + std::string(where), args);
}

template <TableRecord T, class K>
requires HasPrimaryKey<T> common::Result<ExecResult> DeleteByKey(Executor& ex, const K& key) {
  return DeleteWhere<T>(ex, detail::QuoteName(T::PrimaryKey()) + " = ?", Args{detail::KeyArg(key)});
}

// The row with this key, or "record not found".
template <TableRecord T, class K>
requires HasPrimaryKey<T> common::Result<T> FindByKey(Executor& ex, const K& key) {
  return SelectOne<T>(ex,
                      "SELECT * FROM " + detail::TableOf<T>() + " WHERE " +
                          detail::QuoteName(T::PrimaryKey()) + " = ? LIMIT 1",
                      Args{detail::KeyArg(key)});
}

}  // namespace dal
