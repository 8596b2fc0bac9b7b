#pragma once
// JSON body of the settings save: the values of the settings page, read into the settings row;
// a missing key counts as false, 0 or empty text. The id and the backup columns, which belong
// to database maintenance, are not read.

#include "app/model/system/base_set.h"
#include "framework/record/record.h"

namespace dto {

struct SaveRequest : model::BaseSet {
  static constexpr record::FieldTag kFieldTags[] = {
      {.member = "id", .json = "-"},
      {.member = "last_back_date", .json = "-"},
      {.member = "is_auto_back_every_day", .json = "-"},
      {.member = "is_auto_back_every_week", .json = "-"},
      {.member = "time_of_every_day_backup", .json = "-"},
      {.member = "time_of_every_week_backup", .json = "-"},
      {.member = "week_of_every_week_backup", .json = "-"},
  };
};
BOOST_DESCRIBE_STRUCT(SaveRequest, (model::BaseSet), ())

}  // namespace dto
