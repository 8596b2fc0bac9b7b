#pragma once
// The MariaDB dump and client tools of the MySql folder, run against the configured database.
// The password travels only in a private option file (mode 0600) named as the tools' first
// argument and removed when the tool has ended; it is never an argument or an environment value.

#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "platform/result.h"

namespace service {

// The tool in the bin folder of the MySql folder, or the bare name (relative to the working
// folder) when there is no MySql folder.
std::string MysqlToolPath(std::string_view program);
bool MysqlToolExists(const std::string& tool);

// The tools' arguments in order: the option file, host, port, user, utf8mb4 and the database.
std::vector<std::string> MysqlToolArgs(const std::string& option_file,
                                       const config::MysqlConfig& mysql);

struct MysqlToolStreams {
  std::string stdin_path;   // empty: nothing to read
  std::string stdout_path;  // appended to; empty: discarded
};

// Runs the tool to its end with the configured connection; standard error is discarded. The
// error is the start failure's text or "exit status N".
common::Status RunMysqlTool(const std::string& tool, const MysqlToolStreams& streams);

}  // namespace service
