#pragma once
// Handlers of the backup routes below "/database/backup" and of the restore below
// "/database/restore".

#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

class DatabaseBackupController {
 public:
  void GetLastBackupDateTime(http::Context& ctx);
  void GetBackupFiles(http::Context& ctx);
  void GetAutoBackupParameters(http::Context& ctx);
  void GetBaseSet(http::Context& ctx);
  void StartBackup(http::Context& ctx);
  void SaveAutoBackupParameters(http::Context& ctx);
};

class DatabaseRestoreController {
 public:
  void DatabaseRestore(http::Context& ctx);
};

}  // namespace controller

namespace router {
std::vector<RouteRow> DatabaseBackupRoutes();
std::vector<RouteRow> DatabaseRestoreRoutes();
}  // namespace router
