#pragma once
// Handlers of the read-only summaries below "/files/contract": the statistics over the list's
// filters, the home-page dashboard and the chart counts.

#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

class ContractStatisticsController {
 public:
  void Statistics(http::Context& ctx);
  void Dashboard(http::Context& ctx);
  void GetContractChartData(http::Context& ctx);
};

}  // namespace controller

namespace router {
// Appended to the "/files/contract" family's rows.
std::vector<RouteRow> FilesContractStatisticsRoutes();
}  // namespace router
