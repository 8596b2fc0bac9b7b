#pragma once
// Handlers of the contract reminders below "/chart/contractRemind": one kind of reminder per
// request, as a paged list or a workbook.

#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

class ContractRemindController {
 public:
  void List(http::Context& ctx);
  void Export(http::Context& ctx);
};

}  // namespace controller

namespace router {
std::vector<RouteRow> ChartContractRemindRoutes();
}  // namespace router
