#pragma once
// Handlers of the signed-in user's inbox below "/system/annountcementSend".

#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

class AnnountSendController {
 public:
  void List(http::Context& ctx);
  void UpdateAnnountCementSendReadStatus(http::Context& ctx);
  void DeleteAnnountCementSend(http::Context& ctx);
  void GetUnreadCount(http::Context& ctx);
};

}  // namespace controller

namespace router {
std::vector<RouteRow> SystemAnnountcementSendRoutes();
}  // namespace router
