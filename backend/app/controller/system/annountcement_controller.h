/*
 * Groups the announcement handlers in a class without data members and offers the function that
 * returns their routes. Handlers share nothing through the object; the request and its answer both
 * travel in the context.
 */
#pragma once
// Handlers of the announcement routes below "/system/annountcement".

#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

class AnnountcementController {
 public:
  void List(http::Context& ctx);
  void Detail(http::Context& ctx);
  void Create(http::Context& ctx);
  void Update(http::Context& ctx);
  void Remove(http::Context& ctx);
  void Export(http::Context& ctx);
  void DoReleaseData(http::Context& ctx);
  void DoReovkeAnnountCement(http::Context& ctx);
};

}  // namespace controller

namespace router {
std::vector<RouteRow> SystemAnnountcementRoutes();
}  // namespace router
