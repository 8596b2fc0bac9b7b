#pragma once
// One row of the login-log list: the row as stored ("status" "0" success, "1" failure).

#include "app/model/system/sys_logininfor.h"

namespace dto {

using LogininforListResponse = model::SysLogininfor;

}  // namespace dto
