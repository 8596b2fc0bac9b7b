/*
 * Reads the settings row and offers two different fallbacks, preset values or an all-empty record.
 */
#include "app/model/system/base_set.h"

#include "framework/dal/query.h"

namespace model {

BaseSet DefaultBaseSet() {
  // Members not set below keep their initializers, so wldwid_is_add, httx_alert and both automatic
  // backups stay off.
  BaseSet defaults;
  defaults.id = 1;
  defaults.partner_left_width = 16;
  defaults.wldwid_length = 4;
  defaults.htid_add = true;
  defaults.sfkid_add = true;
  defaults.htbgid_add = true;
  defaults.htwyid_add = true;
  defaults.htspid_add = true;
  defaults.httx_days = 10;
  defaults.is_reminder_loginfo = true;
  defaults.loginfo_number = 50;
  defaults.is_reminder_operinfo = true;
  defaults.oper_number = 50;
  return defaults;
}

common::Result<BaseSet> GetBaseSet(dal::Executor& db) { return dal::Query<BaseSet>(db).First(); }

BaseSet GetBaseSetOrEmpty(dal::Executor& db) {
  // Callers can't tell a failed read from an empty table: both give id 0 and htid_add false, where
  // DefaultBaseSet has true.
  auto row = GetBaseSet(db);
  return row.ok() ? std::move(*row) : BaseSet{};
}

}  // namespace model
