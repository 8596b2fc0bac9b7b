/*
 * Serves the backup settings, the backup files and the creation and restoring of backups. Handlers
 * build a short-lived service over the database handle, call it and wrap the result in the direct
 * answer form. Saving the automatic settings also restarts the backup schedule, so that handler
 * has a fixed order: bind, save, stop, start. Restoring uses a service of its own and takes only a
 * file name.
 */
#include "app/controller/database/database_backup_controller.h"

#include <nlohmann/json.hpp>
#include <string>

#include "app/controller/answers.h"
#include "app/controller/bind_request.h"
#include "app/dto/database/backup_requests.h"
#include "app/service/database/database_backup_service.h"
#include "app/service/database/database_restore_service.h"
#include "framework/dal/gorm.h"
#include "framework/record/record.h"
#include "framework/record/to_json_value.h"
#include "framework/response/response.h"

namespace controller {
namespace {

// Gives a new service object on each call, so nothing kept in one object carries over to the next
// request.
service::DatabaseBackupService Service() { return service::DatabaseBackupService(dal::GormDb()); }

void Success(http::Context& ctx, nlohmann::ordered_json data, std::string_view msg = "success") {
  AnswerDirect(ctx, response::kCodeSuccess, std::move(data), msg);
}

// A settings row that cannot be read is answered in the direct form.
void SettingsUnreadable(http::Context& ctx, std::string_view error) {
  AnswerDirect(ctx, response::kCodeError, nullptr, error);
}

}  // namespace

void DatabaseBackupController::GetLastBackupDateTime(http::Context& ctx) {
  // Stays null when the settings cannot be read, when no date is stored or when the stored date is
  // zero. The three cases look alike to the client, and the answer is still a success.
  nlohmann::ordered_json last = nullptr;
  // An unreadable row reads as never backed up.
  if (auto settings = Service().GetBaseSetParameters();
      settings.ok() && settings->last_back_date && !settings->last_back_date->IsZero())
    last = settings->last_back_date->Local().FormatDatetime();
  Success(ctx, {{"lastBackDate", last}});
}

void DatabaseBackupController::GetBackupFiles(http::Context& ctx) {
  auto files = Service().GetBackupFiles();
  if (!files.ok()) return Fail(ctx, "获取备份文件列表失败");
  // The result can succeed and still hold no list; that is answered as JSON null, not as an empty
  // array, so a client has to accept both.
  Success(ctx, *files ? record::ToJsonValue(**files) : nlohmann::ordered_json(nullptr));
}

void DatabaseBackupController::GetAutoBackupParameters(http::Context& ctx) {
  auto settings = Service().GetBaseSetParameters();
  if (!settings.ok()) return SettingsUnreadable(ctx, settings.error());
  // Only the five schedule fields are answered, under key names fixed here; renaming a field of
  // the settings does not change them.
  Success(ctx, {{"IsAutoBackEveryDay", settings->is_auto_back_every_day},
                {"IsAutoBackEveryWeek", settings->is_auto_back_every_week},
                {"TimeOfEveryDayBackup", settings->time_of_every_day_backup},
                {"TimeOfEveryWeekBackup", settings->time_of_every_week_backup},
                {"WeekOfEveryWeekBackup", settings->week_of_every_week_backup}});
}

void DatabaseBackupController::GetBaseSet(http::Context& ctx) {
  auto settings = Service().GetBaseSetParameters();
  if (!settings.ok()) return SettingsUnreadable(ctx, settings.error());
  // The whole settings record is serialized, so a field added to it appears in this answer without
  // a change here.
  Success(ctx, record::ToJson(*settings));
}

void DatabaseBackupController::StartBackup(http::Context& ctx) {
  auto file = Service().CreateBackup();
  if (!file.ok()) return Fail(ctx, file);
  // CreateBackup gives the new file's name, which the client receives as fileName. The answer is
  // written only after the backup has ended.
  Success(ctx, {{"fileName", *file}}, "数据库备份成功");
}

void DatabaseBackupController::SaveAutoBackupParameters(http::Context& ctx) {
  dto::SaveAutoBackupRequest request;
  if (auto bound = BindByContentType(ctx, request); !bound.ok()) return Fail(ctx, bound);
  // One object is kept for the save, the stop and the start, instead of calling Service() for each
  // step.
  service::DatabaseBackupService service = Service();
  if (auto saved =
          service.SaveAutoBackupParameters(request.is_backup_everyday, request.is_backup_every_week,
                                           request.value1, request.week_select, request.value2);
      !saved.ok())
    return Fail(ctx, saved);
  // The schedule is restarted only after a successful save; a failed save returns earlier and
  // reaches neither call. Stopping first keeps the old schedule from running beside the new one.
  service.StopAutoBackup();
  service.InitAutoBackup();
  Succeed(ctx);
}

void DatabaseRestoreController::DatabaseRestore(http::Context& ctx) {
  dto::RestoreRequest request;
  // The body is read as JSON whatever its content type, unlike the settings above, which are bound
  // by content type. The parser's own error is not passed on.
  if (!record::FromJsonText(ctx.Body(), request).ok()) return Fail(ctx, "参数错误");
  // A body such as {} can parse and leave the name empty, so this is tested separately, before the
  // restore is started.
  if (request.filename.empty()) return Fail(ctx, "备份文件名不能为空");
  if (auto restored = service::DatabaseRestoreService().RestoreDatabase(request.filename);
      !restored.ok())
    return Fail(ctx, restored);
  AnswerDirect(ctx, response::kCodeSuccess, nullptr, "数据库恢复成功");
}

}  // namespace controller

namespace router {

std::vector<RouteRow> DatabaseBackupRoutes() {
  using controller::DatabaseBackupController;
  // Reading and saving the automatic settings share one permission, while starting a backup has
  // its own.
  return {
      {"GET", "/database/backup/getLastBackupDateTime",
       Bind(&DatabaseBackupController::GetLastBackupDateTime)},
      {"GET", "/database/backup/getBackFiles", Bind(&DatabaseBackupController::GetBackupFiles)},
      {"GET",
       "/database/backup/getAutoBackupParameters",
       Bind(&DatabaseBackupController::GetAutoBackupParameters),
       {PermGate({"database:databackup:autoset"})}},
      {"GET", "/database/backup/getBaseSet", Bind(&DatabaseBackupController::GetBaseSet)},
      {"POST",
       "/database/backup/startBackup",
       Bind(&DatabaseBackupController::StartBackup),
       {PermGate({"database:databackup:backup"})}},
      {"POST",
       "/database/backup/saveAutoBackupParameters",
       Bind(&DatabaseBackupController::SaveAutoBackupParameters),
       {PermGate({"database:databackup:autoset"})}},
  };
}

std::vector<RouteRow> DatabaseRestoreRoutes() {
  using controller::DatabaseRestoreController;
  // Restoring has a permission separate from those for backups, so the right to create a backup
  // does not include the right to restore one.
  return {
      {"PUT",
       "/database/restore/databaseRestore",
       Bind(&DatabaseRestoreController::DatabaseRestore),
       {PermGate({"database:datarestore:restore"})}},
  };
}

}  // namespace router
