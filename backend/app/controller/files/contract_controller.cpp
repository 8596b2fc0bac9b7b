#include "app/controller/files/contract_controller.h"

#include <string>

#include "app/controller/answers.h"
#include "app/controller/files/contract_statistics_controller.h"
#include "app/controller/files/contract_workbook_controller.h"
#include "app/dto/files/contract_list_request.h"
#include "app/service/files/contract_service.h"
#include "framework/dal/gorm.h"
#include "framework/record/record.h"
#include "framework/response/response.h"

namespace controller {
namespace {

template <class T>
common::Status BindForm(const http::Context& ctx, T& request) {
  return record::FromForm([&](const std::string& key) { return ctx.FormValue(key); }, request);
}

}  // namespace

void ContractController::List(http::Context& ctx) {
  dto::ContractListRequest request;
  if (auto bound = BindForm(ctx, request); !bound.ok()) return Fail(ctx, bound.error());
  service::ContractService service(*dal::GormDb());
  auto page = service.GetContractList(true, request);
  if (!page.ok()) return Fail(ctx, page.error());
  response::Response::NewSuccess().SetPageData(page->rows, page->total).Json(ctx);
}

}  // namespace controller

namespace router {

std::vector<RouteRow> FilesContractRoutes() {
  using controller::ContractController;
  std::vector<RouteRow> rows = {
      {"GET",
       "/files/contract/list",
       Bind(&ContractController::List),
       {PermGate({"files:contract:list"})}},
  };
  for (auto& row : FilesContractStatisticsRoutes()) rows.push_back(std::move(row));
  for (auto& row : FilesContractWorkbookRoutes()) rows.push_back(std::move(row));
  return rows;
}

}  // namespace router
