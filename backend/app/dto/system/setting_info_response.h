#pragma once
// The settings read: the 24 columns of the settings row and the sizes of the two logs.

#include <cstdint>

#include "app/model/system/base_set.h"
#include "framework/record/record.h"

namespace dto {

struct SettingInfoResponse : model::BaseSet {
  int64_t logininfor_count = 0;
  int64_t operlog_count = 0;
};
BOOST_DESCRIBE_STRUCT(SettingInfoResponse, (model::BaseSet), (logininfor_count, operlog_count))

}  // namespace dto
