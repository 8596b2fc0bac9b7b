#pragma once
// One row of the operation-log list: the row's fields, "status" a number.

#include <cstdint>

#include "app/model/system/sys_oper_log.h"
#include "framework/record/record.h"

namespace dto {

struct OperLogListResponse : model::OperLogFields<int64_t> {};
BOOST_DESCRIBE_STRUCT(OperLogListResponse, (model::OperLogFields<int64_t>), ())

}  // namespace dto
