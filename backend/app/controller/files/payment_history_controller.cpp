#include "app/controller/files/payment_history_controller.h"

#include "app/controller/files/linked_record_controller_impl.h"
#include "app/router/route_families.h"
#include "common/excel/workbook_reader.h"

namespace controller {

template class LinkedRecordController<service::PaymentHistoryKind>;

void PaymentHistoryController::GetSjjeSum(http::Context& ctx) {
  std::string htbh(excel::TrimCell(ctx.FormValue("htbh").value_or("")));
  if (htbh.empty()) return Fail(ctx, "合同编号不能为空");
  // A failed read is answered as such: a zero would tell the browser that nothing was paid yet.
  auto sum = service::GetSjjeSumByHtbh(*dal::GormDb(), htbh);
  if (!sum.ok()) return Fail(ctx, sum);
  response::Response::NewSuccess().SetData("data", *sum).Json(ctx);
}

}  // namespace controller

namespace router {
std::vector<RouteRow> FilesPaymentHistoryRoutes() {
  std::vector<RouteRow> rows = controller::LinkedRecordRoutes<service::PaymentHistoryKind>();
  rows.push_back({"GET", "/files/paymentHistory/getSjjeSum",
                  Bind(&controller::PaymentHistoryController::GetSjjeSum)});
  return rows;
}
}  // namespace router
