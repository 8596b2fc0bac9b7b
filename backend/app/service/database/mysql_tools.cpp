/*
 * Runs the MariaDB command-line tools as child processes against the configured database.
 * RunMysqlTool writes the password into a temporary option file, builds the arguments around that
 * file's path, starts the tool with its streams tied to files and blocks until it exits. Finding
 * the tool and checking that it exists are separate steps for the caller to take first, as running
 * does not repeat them.
 */
#include "app/service/database/mysql_tools.h"

#include <filesystem>

#include "common/upload/temp_file.h"
#include "framework/dal/dal.h"
#include "framework/dal/mysql_config_file.h"
#include "platform/process.h"

namespace service {
std::string MysqlToolPath(std::string_view program) {
  std::string bin = dal::GetMysqlBinDir();
  if (bin.empty()) return std::string(program);
  return (std::filesystem::path(bin) / std::string(program)).string();
}

bool MysqlToolExists(const std::string& tool) {
  std::error_code error;
  // The error_code form answers false instead of throwing when the path cannot be examined.
  return std::filesystem::exists(tool, error);
}

std::vector<std::string> MysqlToolArgs(const std::string& option_file,
                                       const config::MysqlConfig& mysql) {
  // The tools accept --defaults-extra-file only ahead of all other options, so it has to stay
  // first.
  return {"--defaults-extra-file=" + option_file,
          "-h",
          mysql.host,
          "-P",
          std::to_string(mysql.port),
          "-u",
          mysql.username,
          "--default-character-set=utf8mb4",
          mysql.database};
}

common::Status RunMysqlTool(const std::string& tool, const MysqlToolStreams& streams) {
  const config::MysqlConfig& mysql = config::Data().mysql;
  // mkstemps makes the file readable and writable by this account only.
  auto option_file = upload::TempFile::CreateInSystemTemp("zdht-mysql-", ".cnf");
  if (!option_file.ok()) return std::move(option_file).TakeError();
  // Must be complete before the start, since the tool reads it while launching. option_file lives
  // until this function returns, which is after the wait.
  RETURN_IF_ERROR(option_file->Write(dal::MysqlClientOptionText(mysql.password)));

  platform::SpawnOptions options;
  options.program = tool;
  options.args = MysqlToolArgs(option_file->path(), mysql);
  options.stdin_path = streams.stdin_path;
  options.stdout_path = streams.stdout_path;
  options.discard_stderr = true;
  auto pid = platform::Spawn(options);
  if (!pid.ok()) return std::move(pid).TakeError();
  // A dump or restore runs to its end, however long the client waits for the answer.
  int status = platform::WaitUntilExit(*pid);
  // With standard error discarded, the number is all that is left to report.
  if (status != 0) return common::MakeError("exit status " + std::to_string(status));
  return common::Ok();
}

}  // namespace service
