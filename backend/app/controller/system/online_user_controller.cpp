/*
 * Lists the signed-in users and ends their sign-ins, one by token id or several at once. The
 * sign-ins are reached through a service on Redis, not on the SQL database. Both logout handlers
 * follow one order: collect the caller's log details, end the sign-ins, then write the log row
 * with the user names the service returned.
 */
#include "app/controller/system/online_user_controller.h"

#include "app/controller/answers.h"
#include "app/controller/bind_form.h"

#include <string>
#include <vector>

#include "app/dto/system/online_user_list_request.h"
#include "app/security/security.h"
#include "app/service/system/online_user_service.h"
#include "app/utils/oper_log_utils.h"
#include "framework/dal/redis.h"
#include "framework/record/record.h"
#include "framework/response/response.h"

namespace controller {
namespace {

service::OnlineUserService Service() { return service::OnlineUserService(*dal::RedisDb()); }

// Puts ", " between the items: {"a", "b"} gives "a, b", and an empty list gives an empty string.
std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
  return out;
}

}  // namespace

void OnlineUserController::List(http::Context& ctx) {
  dto::OnlineUserListRequest request;
  auto bound = BindQueryFields(ctx, request);
  if (!bound.ok()) return Fail(ctx, bound);
  auto page = Service().GetOnlineUserList(request, request.user_name, request.ipaddr, true);
  response::Response::NewSuccess().SetPageData(page.rows, page.total).Json(ctx);
}

void OnlineUserController::ForceLogout(http::Context& ctx) {
  // Taken before the deletion, so that someone ending their own sign-in is still named.
  utils::OperLogInfo info = utils::GetOperLogInfo(ctx, security::GetAuthUserName(ctx));
  // The service returns the name of the user it signed out, which the log text below needs; on an
  // error no row is written.
  auto name = Service().ForceLogout(ctx.Param("tokenId"));
  if (!name.ok()) return Fail(ctx, name);
  utils::WriteOperLog(info, "强制退出用户[" + *name + "]", utils::kBusinessForce);
  response::Response::NewSuccess().Json(ctx);
}

void OnlineUserController::BatchForceLogout(http::Context& ctx) {
  dto::BatchForceLogoutRequest request;
  if (!BindJsonOrFail(ctx, request)) return;
  // Collected before the deletion for the same reason as in ForceLogout: the caller's own token
  // may be in the list.
  utils::OperLogInfo info = utils::GetOperLogInfo(ctx, security::GetAuthUserName(ctx));
  auto names = Service().BatchForceLogout(request.token_ids);
  if (!names.ok()) return Fail(ctx, names);
  utils::WriteOperLog(info, "批量强制退出用户[" + Join(*names) + "]", utils::kBusinessForce);
  response::Response::NewSuccess().Json(ctx);
}

}  // namespace controller

namespace router {

// The path ending in "batch" also fits the ":tokenId" pattern of the same method, so the router's
// matching rule decides which handler gets it. Both routes share one permission.
std::vector<RouteRow> SystemOnlineuserRoutes() {
  using controller::OnlineUserController;
  return {
      {"GET",
       "/system/onlineuser/list",
       Bind(&OnlineUserController::List),
       {PermGate({"system:onlineuser:list"})}},
      {"DELETE",
       "/system/onlineuser/:tokenId",
       Bind(&OnlineUserController::ForceLogout),
       {PermGate({"system:onlineuser:forceLogout"})}},
      {"DELETE",
       "/system/onlineuser/batch",
       Bind(&OnlineUserController::BatchForceLogout),
       {PermGate({"system:onlineuser:forceLogout"})}},
  };
}

}  // namespace router
