#pragma once
// Handlers of the settings routes below "/system/setting"; each needs only a signed-in user.

#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

class SystemSettingController {
 public:
  void GetInfo(http::Context& ctx);
  void Save(http::Context& ctx);
  void UploadBackgroundImage(http::Context& ctx);
  void ClearBackgroundImage(http::Context& ctx);
};

}  // namespace controller

namespace router {
std::vector<RouteRow> SystemSettingRoutes();
}  // namespace router
