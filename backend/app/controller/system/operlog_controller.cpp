/*
 * Lists, exports and deletes operation-log rows. List and Export bind the same request through
 * BindListRequest, so filters and sorting work alike in both. The three deleting handlers differ
 * in how they choose rows: the whole log, rows picked by a cut-off, or the ids in the path. Among
 * them only CleanHistory writes a new log row about itself.
 */
#include "app/controller/system/operlog_controller.h"

#include "app/controller/answers.h"
#include "app/controller/bind_form.h"
#include "app/controller/system/history_cut.h"
#include "app/controller/workbook_answer.h"

#include <algorithm>
#include <string>

#include "app/dto/system/oper_log_list_request.h"
#include "app/service/list_support.h"
#include "app/service/system/oper_log_service.h"
#include "app/utils/oper_log_utils.h"
#include "common/excel/excel_exporter.h"
#include "common/utils/string_utils.h"
#include "framework/dal/gorm.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"
#include "framework/response/response.h"

namespace controller {
namespace {

// Binds the list keys and derives the order clause from the two sort keys.
common::Status BindListRequest(const http::Context& ctx, dto::OperLogListRequest& request) {
  // Binding has to come first, because the sort clause is worked out from the column and direction
  // it fills in; a binding error returns before order_by is touched.
  RETURN_IF_ERROR(BindFormFields(ctx, request));
  request.order_by = service::SortClause(request.order_by_column, request.is_asc,
                                         service::kOperLogDefaultSort, service::kOperLogColumns);
  return common::Ok();
}

service::OperLogService Service() { return service::OperLogService(*dal::GormDb()); }

}  // namespace

void OperlogController::List(http::Context& ctx) {
  dto::OperLogListRequest request;
  if (auto bound = BindListRequest(ctx, request); !bound.ok()) return Fail(ctx, bound);
  auto page = Service().GetOperLogList(true, request);
  response::Response::NewSuccess().SetPageData(page.rows, page.total).Json(ctx);
}

void OperlogController::Clean(http::Context& ctx) {
  // The empty id list stands for every row, which is why Remove must not pass one on by chance.
  if (auto deleted = Service().DeleteOperLog({}); !deleted.ok()) return Fail(ctx, deleted);
  Succeed(ctx);
}

void OperlogController::CleanHistory(http::Context& ctx) {
  // The cut carries two values: cut_off goes to the service, and days is used only for the log
  // text. If it cannot be read, nothing is deleted.
  auto cut = ReadHistoryCut(ctx);
  if (!cut.ok()) return Fail(ctx, cut);
  if (auto cleaned = Service().CleanHistoryOperLog(cut->cut_off); !cleaned.ok())
    return Fail(ctx, cleaned);
  // Written after the cleaning has succeeded, so a failed run leaves no row claiming it was done.
  // With days at 30 the text reads "清理操作日志[保留30天内]".
  utils::WriteOperLog(ctx, "清理操作日志[保留" + std::to_string(cut->days) + "天内]",
                      utils::kBusinessClean);
  Succeed(ctx);
}

void OperlogController::Remove(http::Context& ctx) {
  // The path segment may name several rows, separated by commas: "3,5" gives the ids 3 and 5. A
  // parse error ends the request before any deletion.
  auto ids = utils::StringToIntSlice(ctx.Param("operIds"), ",");
  if (!ids.ok()) return Fail(ctx, ids);
  // The parameter always holds a segment, so the list is never empty here; an empty one would
  // mean "every row" to the service.
  if (ids->empty()) return Succeed(ctx);
  if (auto deleted = Service().DeleteOperLog(*ids); !deleted.ok()) return Fail(ctx, deleted);
  Succeed(ctx);
}

void OperlogController::Export(http::Context& ctx) {
  dto::OperLogListRequest request;
  if (auto bound = BindListRequest(ctx, request); !bound.ok()) return Fail(ctx, bound);
  // Without selections the flag is true, the same value List passes; with selections it is false.
  auto page = Service().GetOperLogList(request.selections.empty(), request);
  std::vector<dto::OperLogExportResponse> rows;
  rows.reserve(page.rows.size());
  // Each row is turned into the export type first, since the workbook is built from that type and
  // not from the list row.
  for (const auto& row : page.rows) rows.push_back(service::ToExportRow(row));

  SendRecordWorkbook(ctx, "oper", rows);
}

}  // namespace controller

namespace router {

std::vector<RouteRow> SystemOperlogRoutes() {
  using controller::OperlogController;
  return {
      {"GET",
       "/system/operlog/list",
       Bind(&OperlogController::List),
       {PermGate({"system:operlog:list"})}},
      {"DELETE",
       "/system/operlog/clean",
       Bind(&OperlogController::Clean),
       {PermGate({"system:operlog:remove"})}},
      {"DELETE",
       "/system/operlog/cleanHistory",
       Bind(&OperlogController::CleanHistory),
       {PermGate({"system:operlog:remove"})}},
      {"DELETE",
       "/system/operlog/:operIds",
       Bind(&OperlogController::Remove),
       {PermGate({"system:operlog:remove"})}},
      {"POST",
       "/system/operlog/export",
       Bind(&OperlogController::Export),
       {PermGate({"system:operlog:export"})}},
  };
}

}  // namespace router
