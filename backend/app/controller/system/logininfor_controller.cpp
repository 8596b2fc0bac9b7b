/*
 * Serves the login log: list, workbook export, and deletion of chosen rows, of all rows or of
 * those older than a number of days. It also unlocks a user by deleting the password error entry
 * in Redis. List and Export share one binding step that also builds the sort clause, so both sort
 * by the same rules. Clean and Remove call the same service method, where an empty id list means
 * every row: Clean relies on that, and Remove guards against it.
 */
#include "app/controller/system/logininfor_controller.h"

#include "app/controller/answers.h"
#include "app/controller/bind_form.h"
#include "app/controller/system/history_cut.h"
#include "app/controller/workbook_answer.h"

#include <algorithm>
#include <optional>
#include <string>

#include "app/dto/system/logininfor_export_response.h"
#include "app/dto/system/logininfor_list_request.h"
#include "app/model/system/sys_logininfor.h"
#include "app/service/list_support.h"
#include "app/service/system/logininfor_service.h"
#include "app/utils/oper_log_utils.h"
#include "common/excel/excel_exporter.h"
#include "common/types/redis_key.h"
#include "common/utils/string_utils.h"
#include "framework/dal/gorm.h"
#include "framework/dal/redis.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"
#include "framework/response/response.h"

namespace controller {
namespace {

// Binds the list keys and derives the order clause from the two sort keys.
common::Status BindListRequest(const http::Context& ctx, dto::LogininforListRequest& request) {
  // Has to come first, because the sort clause below is built from two of the bound fields.
  RETURN_IF_ERROR(BindFormFields(ctx, request));
  // Overwrites whatever binding may have left in the field, so the order is always the one that
  // SortClause makes from the sort keys, the default sort and the column table.
  request.order_by =
      service::SortClause(request.order_by_column, request.is_asc, service::kLogininforDefaultSort,
                          service::kLogininforColumns);
  return common::Ok();
}

service::LogininforService Service() { return service::LogininforService(*dal::GormDb()); }

dto::LogininforExportResponse ToExportRow(const dto::LogininforListResponse& row) {
  // Starts from the stored value, so a status other than the two known codes is exported
  // unchanged.
  std::string status = row.status;
  if (status == model::kLoginSuccess) {
    status = "成功";
  } else if (status == model::kLoginFailure) {
    status = "失败";
  }
  dto::LogininforExportResponse out;
  // The casts copy whole base parts that both row types share. The remaining fields are set one by
  // one, since status and time change their form on the way.
  static_cast<model::LogininforHead&>(out) = row;
  static_cast<model::LogininforOs&>(out) = row;
  static_cast<model::LogininforBrowser&>(out) = row;
  out.status = std::move(status);
  out.msg = row.msg;
  // A zero time becomes an empty cell instead of a formatted zero date.
  out.login_time = row.login_time.IsZero() ? std::string() : row.login_time.FormatDatetime();
  return out;
}

}  // namespace

void LogininforController::List(http::Context& ctx) {
  dto::LogininforListRequest request;
  if (auto bound = BindListRequest(ctx, request); !bound.ok()) return Fail(ctx, bound);
  auto page = Service().GetLogininforList(true, request);
  response::Response::NewSuccess().SetPageData(page.rows, page.total).Json(ctx);
}

void LogininforController::Export(http::Context& ctx) {
  dto::LogininforListRequest request;
  if (auto bound = BindListRequest(ctx, request); !bound.ok()) return Fail(ctx, bound);
  // True goes in only when no selections were sent; List passes it in every case.
  auto page = Service().GetLogininforList(request.selections.empty(), request);
  std::vector<dto::LogininforExportResponse> rows;
  rows.reserve(page.rows.size());
  for (const auto& row : page.rows) rows.push_back(ToExportRow(row));

  SendRecordWorkbook(ctx, "login", rows);
}

void LogininforController::Unlock(http::Context& ctx) {
  dal::RedisClient* redis = dal::RedisDb();
  // The client pointer can be null, so it must be tested before the call below uses it.
  if (redis == nullptr) return Fail(ctx, "redis: client is closed");
  // The key is a fixed prefix followed by the user name from the path. Only a failed command is an
  // error: Redis reports zero deleted keys for a user without an entry, and that is still a
  // success here.
  auto removed = redis->Del({types::LoginPasswordErrorKey() + ctx.Param("userName")});
  if (!removed.ok()) return Fail(ctx, removed);
  Succeed(ctx);
}

void LogininforController::Clean(http::Context& ctx) {
  // The empty list is what tells the service to delete every row.
  if (auto deleted = Service().DeleteLogininfor({}); !deleted.ok()) return Fail(ctx, deleted);
  Succeed(ctx);
}

void LogininforController::CleanHistory(http::Context& ctx) {
  // Asking for 30 days puts the cut-off 30 days before now. Asking for 400000 puts it 365000 days
  // back, while the log title still shows 400000.
  auto cut = ReadHistoryCut(ctx);
  if (!cut.ok()) return Fail(ctx, cut);
  if (auto cleaned = Service().CleanHistoryLogininfor(cut->cut_off); !cleaned.ok())
    return Fail(ctx, cleaned);
  utils::WriteOperLog(ctx, "清理登录日志[保留" + std::to_string(cut->days) + "天内]",
                      utils::kBusinessClean);
  Succeed(ctx);
}

void LogininforController::Remove(http::Context& ctx) {
  // A segment that does not parse as a list of ids is refused before the service is called.
  auto ids = utils::StringToIntSlice(ctx.Param("infoIds"), ",");
  if (!ids.ok()) return Fail(ctx, ids);
  // The parameter always holds a segment, so the list is never empty here; an empty one would
  // mean "every row" to the service.
  if (ids->empty()) return Succeed(ctx);
  if (auto deleted = Service().DeleteLogininfor(*ids); !deleted.ok()) return Fail(ctx, deleted);
  Succeed(ctx);
}

}  // namespace controller

namespace router {

// The DELETE paths "clean" and "cleanHistory" have the same shape as ":infoIds", so these words
// must reach their own handlers and not be taken as an id list by Remove.
std::vector<RouteRow> SystemLogininforRoutes() {
  using controller::LogininforController;
  return {
      {"GET",
       "/system/logininfor/list",
       Bind(&LogininforController::List),
       {PermGate({"system:logininfor:list"})}},
      {"POST",
       "/system/logininfor/export",
       Bind(&LogininforController::Export),
       {PermGate({"system:logininfor:export"})}},
      {"GET",
       "/system/logininfor/unlock/:userName",
       Bind(&LogininforController::Unlock),
       {PermGate({"system:logininfor:unlock"})}},
      {"DELETE",
       "/system/logininfor/clean",
       Bind(&LogininforController::Clean),
       {PermGate({"system:logininfor:remove"})}},
      {"DELETE",
       "/system/logininfor/cleanHistory",
       Bind(&LogininforController::CleanHistory),
       {PermGate({"system:logininfor:remove"})}},
      {"DELETE",
       "/system/logininfor/:infoIds",
       Bind(&LogininforController::Remove),
       {PermGate({"system:logininfor:remove"})}},
  };
}

}  // namespace router
