/*
 * Lets the signed-in user list, mark as read, delete and count messages. Each handler takes the
 * user from the security helpers and hands the identity to the service next to the bound request,
 * so it is not one of the client's fields. The two changing handlers get back a list of ids, and
 * an empty list is answered as a failure.
 */
#include "app/controller/system/annount_send_controller.h"

#include "app/controller/answers.h"
#include "app/controller/bind_form.h"

#include <string>

#include "app/dto/system/annount_send_action_request.h"
#include "app/dto/system/annount_send_list_request.h"
#include "app/security/security.h"
#include "app/service/system/annount_send_service.h"
#include "framework/dal/gorm.h"
#include "framework/record/record.h"
#include "framework/response/response.h"

namespace controller {
namespace {}  // namespace

void AnnountSendController::List(http::Context& ctx) {
  dto::AnnountSendListRequest request;
  auto bound = BindFormFields(ctx, request);
  if (!bound.ok()) return Fail(ctx, bound);
  service::AnnountSendService service(*dal::GormDb());
  auto page = service.GetAnnountSendList(request, request.title, request.read_flag,
                                         request.selections, security::GetAuthUserId(ctx), true);
  response::Response::NewSuccess().SetPageData(page.rows, page.total).Json(ctx);
}

void AnnountSendController::UpdateAnnountCementSendReadStatus(http::Context& ctx) {
  dto::AnnountSendReadRequest request;
  if (!BindJsonOrFail(ctx, request)) return;
  auto user = security::GetAuthUser(ctx);
  service::AnnountSendService service(*dal::GormDb());
  // Without a signed-in user the id falls back to 0 and the name to empty text. The call is still
  // made, and the service settles the outcome.
  auto ids = service.UpdateAnnountCementSendReadStatus(request.id, user ? user->user_id : 0,
                                                       user ? user->user_name : "");
  if (!ids.ok()) return Fail(ctx, ids);
  // The call itself succeeded here but yielded no ids, so the client is asked to select messages
  // first.
  if (ids->empty()) return Fail(ctx, "请选择要设置为已读的消息");
  response::Response::NewSuccess().Json(ctx);
}

void AnnountSendController::DeleteAnnountCementSend(http::Context& ctx) {
  dto::AnnountSendDeleteRequest request;
  if (!BindJsonOrFail(ctx, request)) return;
  service::AnnountSendService service(*dal::GormDb());
  auto ids = service.DeleteAnnountCementSend(request.ids, security::GetAuthUserId(ctx));
  if (!ids.ok()) return Fail(ctx, ids);
  if (ids->empty()) return Fail(ctx, "请选择要删除的消息");
  response::Response::NewSuccess().Json(ctx);
}

void AnnountSendController::GetUnreadCount(http::Context& ctx) {
  service::AnnountSendService service(*dal::GormDb());
  auto count = service.GetUnreadCount(security::GetAuthUserId(ctx));
  // A failed count is answered as an error, so that it cannot be read as zero unread messages.
  if (!count.ok()) return Fail(ctx, count);
  response::Response::NewSuccess().SetData("data", *count).Json(ctx);
}

}  // namespace controller

namespace router {

// Deleting is a PUT like marking as read, because both take their ids from a JSON body and not
// from the path.
std::vector<RouteRow> SystemAnnountcementSendRoutes() {
  using controller::AnnountSendController;
  return {
      {"GET", "/system/annountcementSend/list", Bind(&AnnountSendController::List)},
      {"PUT", "/system/annountcementSend/editAnnountCementSendById",
       Bind(&AnnountSendController::UpdateAnnountCementSendReadStatus)},
      {"PUT", "/system/annountcementSend/delCementSendById",
       Bind(&AnnountSendController::DeleteAnnountCementSend)},
      {"GET", "/system/annountcementSend/getUnreadCount",
       Bind(&AnnountSendController::GetUnreadCount)},
  };
}

}  // namespace router
