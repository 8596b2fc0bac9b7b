#pragma once
// Handlers of the custom field titles below "/baseset/customField".

#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

class CustomFieldController {
 public:
  void List(http::Context& ctx) const;
  void Update(http::Context& ctx) const;
  void ResetAll(http::Context& ctx) const;
};

}  // namespace controller

namespace router {
std::vector<RouteRow> BasesetCustomFieldRoutes();
}  // namespace router
