#pragma once
// Handlers of the menu administration routes below "/system/menu". None of them writes an
// operation-log row.

#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

class MenuController {
 public:
  void List(http::Context& ctx);
  void Treeselect(http::Context& ctx);
  void RoleMenuTreeselect(http::Context& ctx);
  void Detail(http::Context& ctx);
  void Create(http::Context& ctx);
  void Update(http::Context& ctx);
  void Remove(http::Context& ctx);
};

}  // namespace controller

namespace router {
std::vector<RouteRow> SystemMenuRoutes();
}  // namespace router
