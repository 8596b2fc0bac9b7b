#pragma once
// An inbox row: one released announcement delivered to one user. Tied to its announcement only
// by annt_id.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace model {

// Codes of read_flag.
inline constexpr std::string_view kReadFlagUnread = "0";
inline constexpr std::string_view kReadFlagRead = "1";

struct SysAnnountcementSend {
  int64_t id = 0;
  int64_t annt_id = 0;
  int64_t user_id = 0;
  std::string read_flag;
  datetime::Datetime read_time;
  std::string create_by;  // user name of the releasing user
  datetime::Datetime create_time;
  std::string update_by;  // user name of the user who marked it read
  datetime::Datetime update_time;

  static constexpr std::string_view TableName() { return "sys_annountcement_send"; }
};
BOOST_DESCRIBE_STRUCT(SysAnnountcementSend, (),
                      (id, annt_id, user_id, read_flag, read_time, create_by, create_time,
                       update_by, update_time))

}  // namespace model
