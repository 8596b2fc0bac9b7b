/*
 * Pairs a class without data members with the function that publishes it: each handler takes only
 * the request context and answers through it, and SystemRoleRoutes gives every one of them an HTTP
 * method, a path and a permission.
 */
#pragma once
// Handlers of the role routes below "/system/role".

#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

class RoleController {
 public:
  void List(http::Context& ctx);
  void Detail(http::Context& ctx);
  void RoleAuthUserAllocatedList(http::Context& ctx);
  void RoleAuthUserUnallocatedList(http::Context& ctx);
  void Create(http::Context& ctx);
  void Update(http::Context& ctx);
  void Remove(http::Context& ctx);
  void ChangeStatus(http::Context& ctx);
  void Export(http::Context& ctx);
  void RoleAuthUserSelectAll(http::Context& ctx);
  void RoleAuthUserCancel(http::Context& ctx);
  void RoleAuthUserCancelAll(http::Context& ctx);
};

}  // namespace controller

namespace router {
std::vector<RouteRow> SystemRoleRoutes();
}  // namespace router
