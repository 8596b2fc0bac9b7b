#pragma once
// Handlers of the login-log routes below "/system/logininfor".

#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

class LogininforController {
 public:
  void List(http::Context& ctx);
  void Export(http::Context& ctx);
  // Ends the failed-password lock-out of the user name in the path.
  void Unlock(http::Context& ctx);
  void Clean(http::Context& ctx);
  void CleanHistory(http::Context& ctx);
  void Remove(http::Context& ctx);
};

}  // namespace controller

namespace router {
std::vector<RouteRow> SystemLogininforRoutes();
}  // namespace router
