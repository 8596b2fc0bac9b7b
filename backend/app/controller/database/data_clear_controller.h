#pragma once
// Handlers of the clearing routes below "/database/clear".

#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

class DataClearController {
 public:
  void ClearData(http::Context& ctx);
  void ClearDataByDate(http::Context& ctx);
};

}  // namespace controller

namespace router {
std::vector<RouteRow> DatabaseClearRoutes();
}  // namespace router
