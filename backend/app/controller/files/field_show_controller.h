#pragma once
// Handlers of the column display routes below "/files/custom".

#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

class FieldShowController {
 public:
  void List(http::Context& ctx);
  void Detail(http::Context& ctx);
  void Update(http::Context& ctx);
  void ResotreCustomField(http::Context& ctx);
  void UpdateFieldIndex(http::Context& ctx);
};

}  // namespace controller

namespace router {
std::vector<RouteRow> FilesCustomRoutes();
}  // namespace router
