/*
 * Offers the handlers as members of a class without data, plus the function that returns their
 * route rows. What a handler needs comes in through the context, so an object keeps nothing
 * between requests.
 */
#pragma once
// Handlers of the partner-unit routes below "/files/partnerManagement".

#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

class PartnerManagementController {
 public:
  void List(http::Context& ctx);
  void Search(http::Context& ctx);
  void GetDwbhAutoSet(http::Context& ctx);
  void GetWldwIdIsAdd(http::Context& ctx);
  void Detail(http::Context& ctx);
  void Create(http::Context& ctx);
  void Update(http::Context& ctx);
  void Remove(http::Context& ctx);
  void Export(http::Context& ctx);
  void ImportData(http::Context& ctx);
};

}  // namespace controller

namespace router {
std::vector<RouteRow> FilesPartnerManagementRoutes();
}  // namespace router
