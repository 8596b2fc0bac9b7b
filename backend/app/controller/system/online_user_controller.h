#pragma once
// Handlers of the online-user routes below "/system/onlineuser".

#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

class OnlineUserController {
 public:
  void List(http::Context& ctx);
  void ForceLogout(http::Context& ctx);
  void BatchForceLogout(http::Context& ctx);
};

}  // namespace controller

namespace router {
std::vector<RouteRow> SystemOnlineuserRoutes();
}  // namespace router
