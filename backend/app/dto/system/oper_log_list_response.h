#pragma once
// One row of the operation-log list.

#include <cstdint>
#include <string>

#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace dto {

// "status" travels as a number.
struct OperLogListResponse {
  int64_t oper_id = 0;
  std::string title;
  int64_t business_type = 0;
  std::string oper_name;
  std::string oper_ip;
  std::string oper_location;
  int64_t status = 0;
  datetime::Datetime oper_time;
};
BOOST_DESCRIBE_STRUCT(OperLogListResponse, (),
                      (oper_id, title, business_type, oper_name, oper_ip, oper_location, status,
                       oper_time))

}  // namespace dto
