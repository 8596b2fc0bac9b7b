#pragma once
// The settings row of the whole system (table baseset). Every reader takes the first row in id
// order; further rows are never read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/dal/executor.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"
#include "platform/result.h"

namespace model {

struct BaseSet {
  int64_t id = 0;
  int64_t partner_left_width = 0;
  int64_t wldwid_length = 0;
  bool wldwid_is_add = false;
  bool htid_add = false;
  bool sfkid_add = false;
  bool htbgid_add = false;
  bool htwyid_add = false;
  bool htspid_add = false;
  bool httx_alert = false;
  int64_t httx_days = 0;
  std::optional<datetime::Datetime> last_back_date;  // NULL until the first backup
  bool is_auto_back_every_day = false;
  bool is_auto_back_every_week = false;
  std::string time_of_every_day_backup;   // "HH:MM"
  std::string time_of_every_week_backup;  // "HH:MM"
  std::string week_of_every_week_backup;  // "1" Sunday ... "7" Saturday
  bool is_pic = false;
  std::string background_picurl;
  bool is_nick_name = false;
  bool is_reminder_loginfo = false;
  int64_t loginfo_number = 0;
  bool is_reminder_operinfo = false;
  int64_t oper_number = 0;

  static constexpr std::string_view TableName() { return "baseset"; }
  static constexpr std::string_view PrimaryKey() { return "id"; }
  static constexpr record::FieldTag kFieldTags[] = {
      {.member = "wldwid_length", .json = "wldwidLength"},
      {.member = "wldwid_is_add", .json = "wldwidIsAdd"},
      {.member = "is_pic", .json = "isPic", .column = "isPic"},
  };
};
BOOST_DESCRIBE_STRUCT(BaseSet, (),
                      (id, partner_left_width, wldwid_length, wldwid_is_add, htid_add, sfkid_add,
                       htbgid_add, htwyid_add, htspid_add, httx_alert, httx_days, last_back_date,
                       is_auto_back_every_day, is_auto_back_every_week, time_of_every_day_backup,
                       time_of_every_week_backup, week_of_every_week_backup, is_pic,
                       background_picurl, is_nick_name, is_reminder_loginfo, loginfo_number,
                       is_reminder_operinfo, oper_number))

// The values the settings read answers while the table holds no row; never stored.
BaseSet DefaultBaseSet();

// The first row (lowest id); "record not found" when the table is empty, or the database error.
common::Result<BaseSet> GetBaseSet(dal::Executor& db);

// The first row, or the empty record when there is none or the read fails: what numbering and
// backup work with.
BaseSet GetBaseSetOrEmpty(dal::Executor& db);

}  // namespace model
