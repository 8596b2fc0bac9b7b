#pragma once
// One row of the login log: a sign-in attempt or a successful sign-out.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace model {

// Codes of sys_logininfor.status.
inline constexpr std::string_view kLoginSuccess = "0";
inline constexpr std::string_view kLoginFailure = "1";

// The parts of the row, each its own so that the workbook row can show the client's system
// before its browser.
struct LogininforHead {
  int64_t info_id = 0;
  std::string user_name;
  std::string ipaddr;
  std::string login_location;
};
BOOST_DESCRIBE_STRUCT(LogininforHead, (), (info_id, user_name, ipaddr, login_location))

struct LogininforBrowser {
  std::string browser;
};
BOOST_DESCRIBE_STRUCT(LogininforBrowser, (), (browser))

struct LogininforOs {
  std::string os;
};
BOOST_DESCRIBE_STRUCT(LogininforOs, (), (os))

struct LogininforOutcome {
  std::string status;
  std::string msg;
};
BOOST_DESCRIBE_STRUCT(LogininforOutcome, (), (status, msg))

struct SysLogininfor : LogininforHead, LogininforBrowser, LogininforOs, LogininforOutcome {
  datetime::Datetime login_time;

  static constexpr std::string_view TableName() { return "sys_logininfor"; }
  static constexpr std::string_view PrimaryKey() { return "info_id"; }

  // Column lengths in characters, which texts from outside are cut to before the insert.
  static constexpr size_t kUserNameLength = 255;
  static constexpr size_t kIpaddrLength = 128;
  static constexpr size_t kLoginLocationLength = 255;
  static constexpr size_t kBrowserLength = 255;
  static constexpr size_t kOsLength = 255;
  static constexpr size_t kMsgLength = 1000;

  void ApplyInsertDefaults() {
    if (status.empty()) status = "0";
  }
};
BOOST_DESCRIBE_STRUCT(SysLogininfor,
                      (LogininforHead, LogininforBrowser, LogininforOs, LogininforOutcome),
                      (login_time))

}  // namespace model
