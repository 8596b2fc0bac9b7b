#pragma once
// One row of the operation log: what was done, by whom, from where and when.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace model {

// The fields of the row, in the order the list answers them; the row holds "status" as its
// CHAR(1) text, the list answers it as a number, and the workbook shows the type, status and
// time as texts.
template <class Status, class Type = int64_t, class Time = datetime::Datetime>
struct OperLogFields {
  int64_t oper_id = 0;
  std::string title;
  Type business_type{};
  std::string oper_name;
  std::string oper_ip;
  std::string oper_location;
  Status status{};
  Time oper_time{};

  BOOST_DESCRIBE_CLASS(OperLogFields, (),
                       (oper_id, title, business_type, oper_name, oper_ip, oper_location, status,
                        oper_time),
                       (), ())
};

// status "0": success; every row written is a success.
struct SysOperLog : OperLogFields<std::string> {
  static constexpr std::string_view TableName() { return "sys_oper_log"; }
  static constexpr std::string_view PrimaryKey() { return "oper_id"; }
};
BOOST_DESCRIBE_STRUCT(SysOperLog, (OperLogFields<std::string>), ())

}  // namespace model
