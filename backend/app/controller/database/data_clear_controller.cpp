/*
 * Runs the two data clearing requests, one without and one with a date range, through a single
 * template. Each handler supplies the request type, the service method and the success text; the
 * template binds, clears and answers in that order, stopping at the first failure.
 */
#include "app/controller/database/data_clear_controller.h"

#include <string>

#include "app/controller/answers.h"
#include "app/controller/bind_request.h"
#include "app/dto/database/clear_requests.h"
#include "app/service/database/data_clear_service.h"
#include "framework/dal/gorm.h"
#include "framework/response/response.h"

namespace controller {
namespace {

// Binds the body, runs the clearing and answers with its message or the success text.
template <class Request, class Clear>
void RunClear(http::Context& ctx, Clear clear, std::string_view success) {
  Request request;
  // The return comes before the service is built, so a body that cannot be bound clears nothing.
  if (auto bound = BindByContentType(ctx, request); !bound.ok())
    return Fail(ctx, "参数错误：" + bound.error());
  service::DataClearService service(dal::GormDb());
  // The member pointer must match the Request type named by the handler, because the bound request
  // is passed straight to it. A service failure keeps its own message, without the parameter
  // prefix.
  if (auto cleared = (service.*clear)(request); !cleared.ok()) return Fail(ctx, cleared);
  response::Response::NewSuccess().SetMsg(std::string(success)).Json(ctx);
}

}  // namespace

void DataClearController::ClearData(http::Context& ctx) {
  RunClear<dto::ClearRequest>(ctx, &service::DataClearService::ClearData, "数据清除成功");
}

void DataClearController::ClearDataByDate(http::Context& ctx) {
  RunClear<dto::ClearByDateRequest>(ctx, &service::DataClearService::ClearDataByDate,
                                    "按时间段数据清除成功");
}

}  // namespace controller

namespace router {

std::vector<RouteRow> DatabaseClearRoutes() {
  using controller::DataClearController;
  // Both routes ask for the same permission, so whoever may clear by date may also clear without
  // one.
  return {
      {"POST",
       "/database/clear/clearData",
       Bind(&DataClearController::ClearData),
       {PermGate({"database:dataclear:clear"})}},
      {"POST",
       "/database/clear/clearDataByDate",
       Bind(&DataClearController::ClearDataByDate),
       {PermGate({"database:dataclear:clear"})}},
  };
}

}  // namespace router
