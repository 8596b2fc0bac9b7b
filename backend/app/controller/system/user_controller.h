#pragma once
// Handlers of the user routes below "/system/user": the user pages, the passwords, profile and
// avatars, and the workbook import and export.

#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

class UserController {
 public:
  // User pages.
  void List(http::Context& ctx);
  void Detail(http::Context& ctx);
  void Create(http::Context& ctx);
  void Update(http::Context& ctx);
  void Remove(http::Context& ctx);
  void ChangeStatus(http::Context& ctx);
  void AuthRole(http::Context& ctx);
  void AddAuthRole(http::Context& ctx);

  // Passwords, profile and avatars.
  void UserAvatar(http::Context& ctx);
  void DeleteUserAvatar(http::Context& ctx);
  void ResetPwd(http::Context& ctx);
  void EditUserPwdById(http::Context& ctx);
  void ResetPwdBatchByIds(http::Context& ctx);
  void GetProfile(http::Context& ctx);
  void UserProfileUpdateAvatar(http::Context& ctx);
  void UpdateProfile(http::Context& ctx);
  void UserProfileUpdatePwd(http::Context& ctx);

  // Workbook import and export.
  void ImportData(http::Context& ctx);
  void Export(http::Context& ctx);
};

}  // namespace controller

namespace router {
std::vector<RouteRow> SystemUserRoutes();
}  // namespace router
