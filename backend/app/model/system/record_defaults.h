#pragma once
// The write rules of the identity tables: an insert made through a record stores the record's
// column defaults for empty values (its ApplyInsertDefaults) and sets a zero create_time and
// update_time to now; every update made through a record type, a column map included, sets
// update_time to now.
//
//   model::SysUser user;
//   user.user_name = "zhang";
//   auto inserted = model::InsertWithDefaults(db, user);   // sex "0", status "0", times now
//   auto updated = model::UpdateColumnsWithTime<model::SysUser>(
//       db, {{"login_ip", ip}}, "user_id = ?", dal::MakeArgs(id));

#include <string_view>

#include "framework/dal/crud.h"
#include "framework/datetime/datetime.h"
#include "platform/result.h"

namespace model {

template <class T>
concept HasInsertDefaults = requires(T& rec) {
  rec.ApplyInsertDefaults();
};
template <class T>
concept HasCreateTime = requires(T& rec) {
  rec.create_time = datetime::Datetime();
};
template <class T>
concept HasUpdateTime = requires(T& rec) {
  rec.update_time = datetime::Datetime();
};

template <class T>
void ApplyInsertRules(T& rec) {
  if constexpr (HasInsertDefaults<T>) rec.ApplyInsertDefaults();
  datetime::Datetime now = datetime::Datetime::Now();
  if constexpr (HasCreateTime<T>) {
    if (rec.create_time.IsZero()) rec.create_time = now;
  }
  if constexpr (HasUpdateTime<T>) {
    if (rec.update_time.IsZero()) rec.update_time = now;
  }
}

template <dal::TableRecord T>
common::Result<dal::ExecResult> InsertWithDefaults(dal::Executor& ex, T& rec) {
  ApplyInsertRules(rec);
  return dal::Insert(ex, rec);
}

// update_time joins (or replaces its entry in) the columns.
template <dal::TableRecord T>
common::Result<dal::ExecResult> UpdateColumnsWithTime(dal::Executor& ex, dal::Assignments columns,
                                                      std::string_view where,
                                                      const dal::Args& where_args) {
  if constexpr (HasUpdateTime<T>) {
    record::SqlValue now = datetime::Datetime::Now().ToSql();
    bool found = false;
    for (auto& [name, value] : columns) {
      if (name == "update_time") {
        value = now;
        found = true;
      }
    }
    if (!found && !columns.empty()) columns.emplace_back("update_time", now);
  }
  return dal::UpdateColumns<T>(ex, columns, where, where_args);
}

}  // namespace model
