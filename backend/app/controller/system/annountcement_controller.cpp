/*
 * Manages announcements: list, detail, create, update, delete, workbook export, release and
 * revocation. Reads use a service on the plain database handle, while each write goes through
 * InTransaction, which builds another service on the transaction. Where the log entry needs stored
 * titles, they are read before the write. The entry itself is written only after the transaction
 * has succeeded. User names saved with a change come from the signed-in user and not from the
 * request.
 */
#include "app/controller/system/annountcement_controller.h"

#include "app/controller/answers.h"
#include "app/controller/bind_form.h"
#include "app/controller/workbook_answer.h"

#include <string>

#include "app/dto/system/annountcement_action_request.h"
#include "app/dto/system/annountcement_list_request.h"
#include "app/dto/system/annountcement_save_request.h"
#include "app/model/system/sys_annountcement.h"
#include "app/security/security.h"
#include "app/service/common/id_reader.h"
#include "app/service/system/annountcement_service.h"
#include "app/utils/oper_log_utils.h"
#include "common/excel/excel_exporter.h"
#include "common/utils/string_utils.h"
#include "framework/dal/gorm.h"
#include "framework/record/record.h"
#include "framework/response/response.h"

namespace controller {
namespace {

// The titles of the named announcements that exist, in request order, joined by ", ".
std::string TitlesOf(service::AnnountcementService& service, const std::vector<int64_t>& ids) {
  std::string titles;
  // A flag marks the first title, not a test for empty text, so an existing announcement with an
  // empty title still gets its separator: "" and "B" give ", B".
  bool first = true;
  for (int64_t id : ids) {
    auto found = service.GetAnnountcementByAnntId(id);
    // Id 0 means that nothing was found. For ids 4, 9 and 5 with 9 missing, the result holds the
    // titles of 4 and 5 only.
    if (found.id == 0) continue;
    if (!first) titles += ", ";
    titles += found.title;
    first = false;
  }
  return titles;
}

// Runs the body with a service bound to the transaction and returns the outcome as a status. The
// body must use the service it is given; calls on a service opened on the plain handle, like the
// "reader" of some handlers, would run outside the transaction.
template <class Body>
common::Status InTransaction(Body&& body) {
  return dal::WithTransaction(*dal::GormDb(), [&](dal::Transaction& tx) {
    service::AnnountcementService service(tx);
    return body(service);
  });
}

// The revoke id comes from the query string as the client sends it, or from a form field, or
// from a JSON body; it is required and must not be zero.
common::Result<int64_t> BindCancelId(const http::Context& ctx) {
  dto::CancelAnnountcementRequest request;
  // A field that is present wins over the body. If its text does not parse, the request fails here
  // and the body is not tried.
  if (std::optional<std::string> text = ctx.FormValue("id")) {
    RETURN_IF_ERROR(record::ValueTraits<int64_t>::FromText(*text, request.id));
  } else if (ctx.Body().find_first_not_of(" \t\r\n") != std::string::npos) {
    // Reached only when the body holds more than white space. A blank body falls through to the
    // "required" message below instead of giving a JSON error.
    RETURN_IF_ERROR(record::FromJsonText(ctx.Body(), request));
  }
  // Tests the outcome of every source in one place, so an explicit 0 is refused just like a
  // missing id. A negative id passes and is left to the caller's lookup.
  if (request.id == 0) {
    return common::MakeError(
        "Key: 'CancelAnnountcementRequest.Id' Error:Field validation for 'Id' failed on the "
        "'required' tag");
  }
  return request.id;
}

}  // namespace

void AnnountcementController::List(http::Context& ctx) {
  dto::AnnountcementListRequest request;
  if (auto bound = BindFormFields(ctx, request); !bound.ok()) return Fail(ctx, bound);
  service::AnnountcementService service(*dal::GormDb());
  // Export calls the same method, but passes true only when no selections were sent.
  auto page = service.GetAnnountcementList(true, request);
  response::Response::NewSuccess().SetPageData(page.rows, page.total).Json(ctx);
}

void AnnountcementController::Detail(http::Context& ctx) {
  int64_t id = 0;
  // An id that is not a number is looked up as 0, so the answer is a success with the service's
  // result for 0.
  if (!record::ParseInteger(ctx.Param("anntId"), id).ok()) id = 0;
  service::AnnountcementService service(*dal::GormDb());
  response::Response::NewSuccess().SetData("data", service.GetAnnountcementByAnntId(id)).Json(ctx);
}

void AnnountcementController::Create(http::Context& ctx) {
  dto::CreateAnnountcementRequest request;
  if (!BindJsonOrFail(ctx, request)) return;
  service::AnnountcementService reader(*dal::GormDb());
  // The title is tested before a transaction is opened. A result with a nonzero id means that the
  // title is taken.
  if (reader.GetAnnountcementByTitle(request.title).id != 0)
    return Fail(ctx, "新增通告消息的标题：" + request.title + " 失败，该标题已经存在！");

  dto::SaveAnnountcement save;
  // Each cast picks one base part of the save record and fills it from the same part of the
  // request. Fields outside these three parts are not copied, among them the key, which Update
  // does copy.
  static_cast<model::AnnountcementText&>(save) = request;
  static_cast<model::AnnountcementKind&>(save) = request;
  static_cast<model::AnnountcementRecipients&>(save) = request;
  // The state is set here and not copied from the request: a new announcement starts as
  // unreleased, and releasing it is the separate step in DoReleaseData.
  save.send_status = std::string(model::kSendStatusUnreleased);
  save.create_by = security::GetAuthUserName(ctx);
  auto stored = InTransaction([&](auto& service) { return service.CreateAnnountcement(save); });
  if (!stored.ok()) return Fail(ctx, stored);
  utils::WriteOperLog(ctx, "新增通告消息[" + request.title + "]", utils::kBusinessInsert);
  Succeed(ctx);
}

void AnnountcementController::Update(http::Context& ctx) {
  dto::UpdateAnnountcementRequest request;
  if (!BindJsonOrFail(ctx, request)) return;
  dto::SaveAnnountcement save;
  // The key part tells the service which announcement to change. Unlike in Create, the send status
  // and the creator are not set, so the service receives them at their defaults.
  static_cast<model::AnnountcementKey&>(save) = request;
  static_cast<model::AnnountcementText&>(save) = request;
  static_cast<model::AnnountcementKind&>(save) = request;
  static_cast<model::AnnountcementRecipients&>(save) = request;
  save.update_by = security::GetAuthUserName(ctx);
  auto stored = InTransaction([&](auto& service) { return service.UpdateAnnountcement(save); });
  if (!stored.ok()) return Fail(ctx, stored);
  utils::WriteOperLog(ctx, "修改通告消息[" + request.title + "]", utils::kBusinessUpdate);
  Succeed(ctx);
}

void AnnountcementController::Remove(http::Context& ctx) {
  auto ids = utils::StringToIntSlice(ctx.Param("anntIds"), ",");
  if (!ids.ok()) return Fail(ctx, ids);
  service::AnnountcementService reader(*dal::GormDb());
  // Read while the announcements are still stored, because the log entry below needs their titles
  // after the delete.
  std::string titles = TitlesOf(reader, *ids);
  auto removed = InTransaction([&](auto& service) { return service.DeleteAnnountcement(*ids); });
  if (!removed.ok()) return Fail(ctx, removed);
  utils::WriteOperLog(ctx, "删除通告消息[" + titles + "]", utils::kBusinessDelete);
  Succeed(ctx);
}

void AnnountcementController::Export(http::Context& ctx) {
  dto::AnnountcementListRequest request;
  if (auto bound = BindFormFields(ctx, request); !bound.ok()) return Fail(ctx, bound);
  service::AnnountcementService service(*dal::GormDb());
  // Empty selections pass true, as List does, and any other text passes false.
  auto page = service.GetAnnountcementList(request.selections.empty(), request);
  std::vector<dto::AnnountcementExportResponse> rows;
  rows.reserve(page.rows.size());
  // Turns each listed row into one export row in the same order, so the workbook follows the order
  // of the list.
  for (const auto& row : page.rows) rows.push_back(service::ToExportRow(row));

  SendRecordWorkbook(ctx, "annt", rows);
}

void AnnountcementController::DoReleaseData(http::Context& ctx) {
  dto::ReleaseAnnountcementRequest request;
  if (!BindJsonOrFail(ctx, request)) return;
  // The id value of the request is turned into a list, so one call can release several
  // announcements. An empty list is refused before any transaction starts.
  std::vector<int64_t> ids = service::ParseIdsFromInterface(request.id);
  if (ids.empty()) return Fail(ctx, "请选择要发布的通告消息");
  service::AnnountcementService reader(*dal::GormDb());
  // Ids without an announcement drop out of the log title only. The release below still receives
  // the full list.
  std::string titles = TitlesOf(reader, ids);
  std::string sender = security::GetAuthUserName(ctx);
  auto released =
      InTransaction([&](auto& service) { return service.ReleaseAnnountcement(ids, sender); });
  if (!released.ok()) return Fail(ctx, released);
  utils::WriteOperLog(ctx, "发布通告消息[" + titles + "]", utils::kBusinessUpdate);
  Succeed(ctx);
}

void AnnountcementController::DoReovkeAnnountCement(http::Context& ctx) {
  auto id = BindCancelId(ctx);
  if (!id.ok()) return Fail(ctx, id);
  service::AnnountcementService reader(*dal::GormDb());
  // This read serves two ends: an unknown id gets its own message before a transaction is opened,
  // and the title is kept for the log entry.
  auto found = reader.GetAnnountcementByAnntId(*id);
  if (found.id == 0) return Fail(ctx, "通告消息不存在");
  std::string user_name = security::GetAuthUserName(ctx);
  auto revoked =
      InTransaction([&](auto& service) { return service.CancelAnnountcement(*id, user_name); });
  if (!revoked.ok()) return Fail(ctx, revoked);
  utils::WriteOperLog(ctx, "撤销通告消息[" + found.title + "]", utils::kBusinessUpdate);
  Succeed(ctx);
}

}  // namespace controller

namespace router {

// Detail is gated by the list permission, so it needs none of its own, while release and
// revocation each have a separate one. The names "anntId" and "anntIds" must match what Detail and
// Remove read from the path.
std::vector<RouteRow> SystemAnnountcementRoutes() {
  using controller::AnnountcementController;
  return {
      {"GET",
       "/system/annountcement/list",
       Bind(&AnnountcementController::List),
       {PermGate({"system:annountcement:list"})}},
      {"GET",
       "/system/annountcement/:anntId",
       Bind(&AnnountcementController::Detail),
       {PermGate({"system:annountcement:list"})}},
      {"POST",
       "/system/annountcement/addAnnountCement",
       Bind(&AnnountcementController::Create),
       {PermGate({"system:annountcement:add"})}},
      {"PUT",
       "/system/annountcement/updateAnnountCement",
       Bind(&AnnountcementController::Update),
       {PermGate({"system:annountcement:edit"})}},
      {"DELETE",
       "/system/annountcement/:anntIds",
       Bind(&AnnountcementController::Remove),
       {PermGate({"system:annountcement:remove"})}},
      {"POST",
       "/system/annountcement/export",
       Bind(&AnnountcementController::Export),
       {PermGate({"system:annountcement:export"})}},
      {"PUT",
       "/system/annountcement/doReleaseData",
       Bind(&AnnountcementController::DoReleaseData),
       {PermGate({"system:annountcement:release"})}},
      {"PUT",
       "/system/annountcement/doReovkeAnnountCement",
       Bind(&AnnountcementController::DoReovkeAnnountCement),
       {PermGate({"system:annountcement:doReovke"})}},
  };
}

}  // namespace router
