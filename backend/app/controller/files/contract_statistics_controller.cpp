/*
 * Answers the contract summaries by passing the request's filters to ContractStatisticsService and
 * returning its result under "data". Statistics and chart data bind the same request type as the
 * contract list, so a filter means the same fields in each, and a binding error ends the request
 * before the service runs. The dashboard takes only a day window.
 */
#include "app/controller/files/contract_statistics_controller.h"

#include <string>

#include "app/controller/answers.h"
#include "app/controller/bind_form.h"
#include "app/dto/files/contract_list_request.h"
#include "app/service/files/contract_dashboard_rules.h"
#include "app/service/files/contract_statistics_service.h"
#include "framework/dal/gorm.h"
#include "framework/record/record.h"
#include "framework/response/response.h"

namespace controller {

void ContractStatisticsController::Statistics(http::Context& ctx) {
  dto::ContractListRequest request;
  if (auto bound = BindFormFields(ctx, request); !bound.ok()) return Fail(ctx, bound);
  auto figures = service::ContractStatisticsService(*dal::GormDb()).GetContractStatistics(request);
  if (!figures.ok()) return Fail(ctx, figures);
  response::Response::NewSuccess().SetData("data", *figures).Json(ctx);
}

void ContractStatisticsController::Dashboard(http::Context& ctx) {
  // The raw optional value is handed over, so DashboardWindow alone settles what an absent or
  // unusable "days" becomes.
  const int64_t days = service::DashboardWindow(ctx.Query("days"));
  auto result = service::ContractStatisticsService(*dal::GormDb()).GetContractDashboard(days);
  response::Response::NewSuccess().SetData("data", result).Json(ctx);
}

void ContractStatisticsController::GetContractChartData(http::Context& ctx) {
  dto::ContractListRequest request;
  if (auto bound = BindFormFields(ctx, request); !bound.ok()) return Fail(ctx, bound);
  // A missing type reaches the service as an empty string; it is not refused here.
  const std::string type = ctx.Query("type").value_or("");
  auto slices =
      service::ContractStatisticsService(*dal::GormDb()).GetContractChartData(type, request);
  if (!slices.ok()) return Fail(ctx, slices);
  response::Response::NewSuccess().SetData("data", *slices).Json(ctx);
}

}  // namespace controller

namespace router {

std::vector<RouteRow> FilesContractStatisticsRoutes() {
  using controller::ContractStatisticsController;
  // These rows carry no PermGate, unlike the contract list with its "files:contract:list".
  return {
      {"GET", "/files/contract/statistics", Bind(&ContractStatisticsController::Statistics)},
      {"GET", "/files/contract/dashboard", Bind(&ContractStatisticsController::Dashboard)},
      {"GET", "/files/contract/getContractChartData",
       Bind(&ContractStatisticsController::GetContractChartData)},
  };
}

}  // namespace router
