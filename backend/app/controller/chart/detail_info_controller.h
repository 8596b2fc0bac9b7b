#pragma once
// Handlers of the five detail reports below "/chart": payment records, execution notes,
// amendments, breaches and claims, each a paged list and a workbook.

#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

class PaymentInfoController {
 public:
  void List(http::Context& ctx);
  void Export(http::Context& ctx);
};

class ExecutionInfoController {
 public:
  void List(http::Context& ctx);
  void Export(http::Context& ctx);
};

class AmendmentInfoController {
 public:
  void List(http::Context& ctx);
  void Export(http::Context& ctx);
};

class BreachInfoController {
 public:
  void List(http::Context& ctx);
  void Export(http::Context& ctx);
};

class ClaimInfoController {
 public:
  void List(http::Context& ctx);
  void Export(http::Context& ctx);
};

}  // namespace controller

namespace router {
std::vector<RouteRow> ChartPaymentInfoRoutes();
std::vector<RouteRow> ChartExecutionInfoRoutes();
std::vector<RouteRow> ChartAmendmentInfoRoutes();
std::vector<RouteRow> ChartBreachInfoRoutes();
std::vector<RouteRow> ChartClaimInfoRoutes();
}  // namespace router
