#pragma once
// Handlers of the common endpoints below "/common" that every signed-in user may call: stored
// file existence, download and deletion, the permission probe, the location of an address and
// the help document.

#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

class UtilsController {
 public:
  void FileExit(http::Context& ctx);
  void DelFile(http::Context& ctx);
  void DownloadFile(http::Context& ctx);
  void GetMenuRoleByUserId(http::Context& ctx);
  void GetLocationInfo(http::Context& ctx);
  void OpenHelpPdf(http::Context& ctx);
};

}  // namespace controller

namespace router {
std::vector<RouteRow> CommonRoutes();
}  // namespace router
