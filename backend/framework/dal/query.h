#pragma once
// One builder for every list read: the FROM with its joins, conditions with placeholders,
// grouping, order and a page, giving the page query and the matching COUNT(*).
//
//   dal::Query<SysUser> q(*dal::GormDb());            // FROM sys_user (SysUser::TableName())
//   q.Table("sys_user u")
//       .Select("u.*")
//       .Join("LEFT JOIN sys_user_role ur ON ur.user_id = u.user_id")
//       .Where("u.status = ?", dal::MakeArgs(status))
//       .Order("u.user_id desc")
//       .Page(page_num, page_size);
//   auto total = q.Count();                          // ignores order and page
//   auto rows = q.Find();
//
// Texts given to Table, Select, Join, Where, Group, Having and Order are fixed program texts,
// never input: only the values behind "?" may come from a request. Sort columns chosen by a
// request must be checked against a fixed list first.

#include <algorithm>
#include <cctype>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/dal/executor.h"
#include "framework/record/record.h"
#include "platform/result.h"

namespace dal {

// "?, ?, ?" for n values (n > 0).
inline std::string Placeholders(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += i == 0 ? "?" : ", ?";
  return out;
}

// Lists up to this length are bound one value per placeholder. Longer ones go as one bound JSON
// array that JSON_TABLE reads back, since one statement holds at most 65535 placeholders.
inline constexpr size_t kMaxInlineInValues = 1000;

// "column IN (...)" for values (not empty), and the arguments it binds.
std::pair<std::string, Args> InCondition(std::string_view column, Args values);

// A record naming its key column: static constexpr std::string_view PrimaryKey().
template <class T>
concept HasPrimaryKey = requires {
  { T::PrimaryKey() } -> std::convertible_to<std::string_view>;
};

template <record::Described T>
class Query {
 public:
  explicit Query(Executor& ex) : ex_(&ex) {
    if constexpr (record::HasTableName<T>) from_ = std::string(T::TableName());
  }

  // Replaces the FROM text (a table with an alias, or a derived table).
  Query& Table(std::string_view from) {
    from_ = std::string(from);
    from_args_.clear();
    return *this;
  }
  // A derived table ("(SELECT ...) AS t") whose values come before every other value.
  Query& Table(std::string_view from, Args args) {
    from_ = std::string(from);
    from_args_ = std::move(args);
    return *this;
  }
  // The select list; "*" when not given.
  Query& Select(std::string_view columns) {
    select_ = std::string(columns);
    return *this;
  }
  // A whole join clause ("LEFT JOIN t ON ..."); joins keep their order.
  Query& Join(std::string_view join, Args args = {}) {
    joins_.emplace_back(join);
    Append(join_args_, std::move(args));
    return *this;
  }
  // Conditions are ANDed, each in parentheses so that an OR inside one stays inside it.
  Query& Where(std::string_view condition, Args args = {}) {
    wheres_.emplace_back(condition);
    Append(where_args_, std::move(args));
    return *this;
  }
  // column IN (the values), for any number of values; no values matches no row.
  Query& WhereIn(std::string_view column, Args values) {
    if (values.empty()) return Where("1 = 0");
    auto [condition, args] = InCondition(column, std::move(values));
    return Where(condition, std::move(args));
  }
  Query& Group(std::string_view group) {
    group_ = std::string(group);
    return *this;
  }
  Query& Having(std::string_view condition, Args args = {}) {
    havings_.emplace_back(condition);
    Append(having_args_, std::move(args));
    return *this;
  }
  // Several calls sort by each in turn.
  Query& Order(std::string_view order) {
    if (!order.empty()) orders_.emplace_back(order);
    return *this;
  }
  // A negative offset becomes 0 (MariaDB refuses it).
  Query& Offset(int64_t n) {
    offset_ = std::max<int64_t>(n, 0);
    return *this;
  }
  // 0 or less: no limit.
  Query& Limit(int64_t n) {
    limit_ = n;
    return *this;
  }
  // Skips (page_num - 1) * page_size rows and keeps at most page_size.
  Query& Page(int64_t page_num, int64_t page_size) {
    limit_ = page_size;
    if (page_size <= 0 || page_num <= 1) {
      offset_ = 0;
    } else if (page_num - 1 > std::numeric_limits<int64_t>::max() / page_size) {
      offset_ = std::numeric_limits<int64_t>::max();
    } else {
      offset_ = (page_num - 1) * page_size;
    }
    return *this;
  }

  // Rows matching FROM, joins and conditions, ignoring order and page; with Group, the groups;
  // with a "DISTINCT ..." select list, the distinct rows.
  common::Result<int64_t> Count() const { return dal::SelectInt(*ex_, CountSql(), Arguments()); }

  common::Result<std::vector<T>> Find() const { return FindAs<T>(); }

  // The rows read into another described record (a row of a join, a summary).
  template <record::Described R>
  common::Result<std::vector<R>> FindAs() const {
    return dal::Select<R>(*ex_, SelectSql(), Arguments());
  }

  // The first row in the given order, or "record not found". Without Order (and without joins,
  // which would make the name ambiguous) the key column of T orders the rows.
  common::Result<T> First() const { return FirstAs<T>(); }

  template <record::Described R>
  common::Result<R> FirstAs() const {
    Query copy = *this;
    if constexpr (HasPrimaryKey<T>) {
      if (copy.orders_.empty() && copy.joins_.empty()) copy.Order(T::PrimaryKey());
    }
    return copy.TakeAs<R>();
  }

  // Any one matching row (LIMIT 1 in the given order, if any), or "record not found".
  common::Result<T> Take() const { return TakeAs<T>(); }

  template <record::Described R>
  common::Result<R> TakeAs() const {
    Query copy = *this;
    copy.limit_ = 1;
    return dal::SelectOne<R>(*ex_, copy.SelectSql(), copy.Arguments());
  }

  std::string SelectSql() const {
    std::string sql = "SELECT " + (select_.empty() ? std::string("*") : select_) + Body();
    if (!orders_.empty()) {
      sql += " ORDER BY ";
      for (size_t i = 0; i < orders_.size(); ++i) sql += (i ? ", " : "") + orders_[i];
    }
    if (limit_ > 0) {
      sql += " LIMIT " + std::to_string(limit_);
    } else if (offset_ > 0) {
      sql += " LIMIT 18446744073709551615";  // MariaDB has no OFFSET without LIMIT
    }
    if (offset_ > 0) sql += " OFFSET " + std::to_string(offset_);
    return sql;
  }

  std::string CountSql() const {
    if (group_.empty() && !IsDistinct()) return "SELECT COUNT(*)" + Body();
    std::string inner = group_.empty() ? select_ : std::string("1");
    return "SELECT COUNT(*) FROM (SELECT " + inner + Body() + ") AS counted";
  }

  // The values in placeholder order: the derived table, joins, conditions, then HAVING.
  Args Arguments() const {
    Args all = from_args_;
    all.insert(all.end(), join_args_.begin(), join_args_.end());
    all.insert(all.end(), where_args_.begin(), where_args_.end());
    all.insert(all.end(), having_args_.begin(), having_args_.end());
    return all;
  }

 private:
  static void Append(Args& to, Args from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  }

  static std::string JoinConditions(const std::vector<std::string>& conditions) {
    std::string out;
    for (size_t i = 0; i < conditions.size(); ++i) {
      out += (i ? " AND (" : "(") + conditions[i] + ")";
    }
    return out;
  }

  bool IsDistinct() const {
    static constexpr std::string_view kDistinct = "distinct ";
    if (select_.size() < kDistinct.size()) return false;
    for (size_t i = 0; i < kDistinct.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(select_[i])) != kDistinct[i]) return false;
    }
    return true;
  }

  // FROM ... [WHERE ...] [GROUP BY ... [HAVING ...]]
  std::string Body() const {
    std::string sql = " FROM " + from_;
    for (const auto& join : joins_) sql += " " + join;
    if (!wheres_.empty()) sql += " WHERE " + JoinConditions(wheres_);
    if (!group_.empty()) {
      sql += " GROUP BY " + group_;
      if (!havings_.empty()) sql += " HAVING " + JoinConditions(havings_);
    }
    return sql;
  }

  Executor* ex_;
  std::string from_;
  std::string select_;
  std::vector<std::string> joins_;
  std::vector<std::string> wheres_;
  std::vector<std::string> havings_;
  std::vector<std::string> orders_;
  std::string group_;
  Args from_args_;
  Args join_args_;
  Args where_args_;
  Args having_args_;
  int64_t offset_ = 0;
  int64_t limit_ = 0;
};

}  // namespace dal
