#pragma once
// Handlers of the payment summaries below "/chart": totals per contract, per party pair and per
// salesperson, each a paged list and a workbook.

#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

class PaymentSumController {
 public:
  void List(http::Context& ctx);
  void Export(http::Context& ctx);
};

class PartnerSumController {
 public:
  void List(http::Context& ctx);
  void Export(http::Context& ctx);
};

class SalespersonSumController {
 public:
  void List(http::Context& ctx);
  void Export(http::Context& ctx);
};

}  // namespace controller

namespace router {
std::vector<RouteRow> ChartPaymentSumRoutes();
std::vector<RouteRow> ChartPartnerSumRoutes();
std::vector<RouteRow> ChartSalespersonSumRoutes();
}  // namespace router
