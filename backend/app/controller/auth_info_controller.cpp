/*
 * Answers two reads about the signed-in user, whose id comes from the request through the security
 * helpers. One joins the user row of the request with roles and permissions; the other nests the
 * user's menus into a tree and turns that into routes. Both need the database to be open.
 */
#include "app/controller/auth_info_controller.h"

#include <string>

#include "app/dto/system/auth_user_info_response.h"
#include "app/security/security.h"
#include "app/service/system/menu_service.h"
#include "app/service/system/user_lookup.h"
#include "framework/dal/gorm.h"
#include "framework/response/response.h"

namespace controller {

void AuthInfoController::GetInfo(http::Context& ctx) {
  int64_t user_id = security::GetAuthUserId(ctx);
  dal::Gorm& db = *dal::GormDb();
  dto::AuthUserInfoResponse user;
  // Fills the base part of the answer from the request's own user row. The admin flag and the
  // roles are set afterwards, so this copy cannot overwrite them.
  static_cast<dto::UserDetailResponse&>(user) = security::GetAuthUserRow(ctx);
  user.admin = user_id == 1;
  user.roles = service::GetRoleListByUserId(db, user_id);
  // This list depends on the id alone; the roles read from the database go out inside "user".
  std::vector<std::string> roles = {user_id == 1 ? "admin" : "common"};
  response::Response::NewSuccess()
      .SetData("user", user)
      .SetData("roles", roles)
      .SetData("permissions", service::MenuService(db).GetPermsByUserId(user_id))
      .Json(ctx);
}

void AuthInfoController::GetRouters(http::Context& ctx) {
  int64_t user_id = security::GetAuthUserId(ctx);
  service::MenuService menus(*dal::GormDb());
  auto tree = service::MenusToTree(menus.GetMenuMCListByUserId(user_id), 0);
  response::Response::NewSuccess().SetData("data", service::BuildRouterMenus(tree)).Json(ctx);
}

}  // namespace controller

namespace router {

std::vector<RouteRow> AuthInfoRoutes() {
  using controller::AuthInfoController;
  return {
      {"GET", "/getInfo", Bind(&AuthInfoController::GetInfo)},
      {"GET", "/getRouters", Bind(&AuthInfoController::GetRouters)},
  };
}

}  // namespace router
