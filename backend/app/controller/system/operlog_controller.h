#pragma once
// Handlers of the operation-log routes below "/system/operlog".

#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

class OperlogController {
 public:
  void List(http::Context& ctx);
  void Clean(http::Context& ctx);
  void CleanHistory(http::Context& ctx);
  void Remove(http::Context& ctx);
  void Export(http::Context& ctx);
};

}  // namespace controller

namespace router {
std::vector<RouteRow> SystemOperlogRoutes();
}  // namespace router
