/*
 * Replays one file of the backup folder into the database through the command-line client. The
 * name, the file and the tool are checked before the maintenance lock is taken, so a wrong request
 * is refused at once even while a backup is running. Under the lock the client reads the file as
 * its standard input, and afterwards the unique key on partner numbers is put back.
 */
#include "app/service/database/database_restore_service.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "app/service/common/stored_files.h"
#include "app/service/database/maintenance_lock.h"
#include "app/service/database/mysql_tools.h"
#include "app/service/files/partner_number_key.h"
#include "framework/dal/dal.h"
#include "framework/http/static_files.h"
#include "framework/log/log.h"

namespace service {

namespace fs = std::filesystem;

bool IsBareFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos;
}

common::Status DatabaseRestoreService::RestoreDatabase(const std::string& filename) {
  const fs::path file = http::BackupFolder() / filename;
  if (!IsBareFileName(filename) || !IsRegularFile(file))
    return common::MakeError("备份文件不存在: " + filename);
  const std::string tool = MysqlToolPath(dal::kMysqlClientProgram);
  if (!MysqlToolExists(tool)) return common::MakeError("未找到 mysql 客户端工具：" + tool);
  // Opened and closed only to learn whether the file can be read: errno gives the exact reason
  // here, while a failed tool run reports little more than an exit status.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return common::MakeError(std::string("打开备份文件失败: ") + std::strerror(errno));
  ::close(fd);

  // Held until the function returns, so the key is back before another maintenance job can start.
  std::lock_guard maintenance(MaintenanceMutex());
  if (auto restored = RunMysqlTool(tool, {.stdin_path = file.string(), .stdout_path = ""});
      !restored.ok())
    return common::MakeError("执行恢复命令失败: " + restored.error());
  // A dump made before partner numbers had their unique key brings the table back without it.
  if (auto keyed = EnsurePartnerNumberKey(*dal::GormDb()); !keyed.ok())
    logging::Line("往来单位编号的唯一索引未能建立：" + keyed.error());
  // A key that could not be made is only logged, because the data itself is already restored.
  return common::Ok();
}

}  // namespace service
