#pragma once
// The values of one login-log row, handed from a log gate to the background writer: the row
// itself, its id not yet given.

#include "app/model/system/sys_logininfor.h"

namespace dto {

using SaveLogininforRequest = model::SysLogininfor;

}  // namespace dto
