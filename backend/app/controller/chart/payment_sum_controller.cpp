/*
 * Serves three payment summaries, grouped by contract, by party pair and by salesperson, as lists
 * and workbooks. Handlers only name the service method and, for exports, the workbook; binding,
 * reading and answering happen in the shared report templates. The amount columns are the same in
 * all three, so the column tables differ mainly in the fields that identify a group.
 */
#include "app/controller/chart/payment_sum_controller.h"

#include "app/controller/chart/report_answers.h"
#include "app/service/chart/payment_sum_service.h"

namespace controller {
namespace {

// One row stands for a contract, so number and name lead the table. The keys must match the fields
// of this report's row type, as the export finds the cells by them.
const std::vector<excel::Column> kPaymentSumColumns = {
    {"htbh", "合同编号", 20},   {"htmc", "合同名称", 30},      {"htfl", "合同分类", 26},
    {"htje", "合同金额", 14},   {"moneyType", "货币类型", 10}, {"sfklx", "收付类型", 10},
    {"sjje", "实际金额", 15},   {"sqje", "所欠金额", 15},      {"fpje", "发票金额", 15},
    {"wkpje", "未开票金额", 15}};
const ReportWorkbook kPaymentSumWorkbook = {"paymentSum", "没有可导出的合同收付款汇总数据！",
                                            kPaymentSumColumns};

// The two parties take the place of the contract's number and name; from htfl onwards the columns
// repeat those of the contract summary. A change to the shared amount columns has to be made in
// each table, since they are separate lists.
const std::vector<excel::Column> kPartnerSumColumns = {
    {"htjf", "合同甲方", 22},   {"htyf", "合同乙方", 30},      {"htfl", "合同分类", 26},
    {"htje", "合同金额", 14},   {"moneyType", "货币类型", 10}, {"sfklx", "收付类型", 10},
    {"sjje", "实际金额", 15},   {"sqje", "所欠金额", 15},      {"fpje", "发票金额", 15},
    {"wkpje", "未开票金额", 15}};
const ReportWorkbook kPartnerSumWorkbook = {"partnerSum", "没有可导出的往来单位收付款汇总数据！",
                                            kPartnerSumColumns};

// A single field, ywy, identifies the group here, which leaves nine columns instead of ten.
const std::vector<excel::Column> kSalespersonSumColumns = {
    {"ywy", "业务员", 16},         {"htfl", "合同分类", 26},  {"htje", "合同金额", 14},
    {"moneyType", "货币类型", 10}, {"sfklx", "收付类型", 10}, {"sjje", "实际金额", 15},
    {"sqje", "所欠金额", 15},      {"fpje", "发票金额", 15},  {"wkpje", "未开票金额", 15}};
const ReportWorkbook kSalespersonSumWorkbook = {
    "salespersonSum", "没有可导出的业务员业绩汇总数据！", kSalespersonSumColumns};

}  // namespace

void PaymentSumController::List(http::Context& ctx) {
  // The totals come from the service as finished rows; nothing is added up in the handler or the
  // template.
  ListReportOf(ctx, &service::PaymentSumService::GetPaymentSumList);
}
void PaymentSumController::Export(http::Context& ctx) {
  // Both handlers use the same read method, so an export with isCurrent true holds the rows that
  // the list shows for the same filters and page.
  ExportReportOf(ctx, &service::PaymentSumService::GetPaymentSumList, kPaymentSumWorkbook);
}

void PartnerSumController::List(http::Context& ctx) {
  ListReportOf(ctx, &service::PartnerSumService::GetPartnerSumList);
}
void PartnerSumController::Export(http::Context& ctx) {
  ExportReportOf(ctx, &service::PartnerSumService::GetPartnerSumList, kPartnerSumWorkbook);
}

void SalespersonSumController::List(http::Context& ctx) {
  ListReportOf(ctx, &service::SalespersonSumService::GetSalespersonSumList);
}
void SalespersonSumController::Export(http::Context& ctx) {
  ExportReportOf(ctx, &service::SalespersonSumService::GetSalespersonSumList,
                 kSalespersonSumWorkbook);
}

}  // namespace controller

namespace router {

std::vector<RouteRow> ChartPaymentSumRoutes() {
  return ReportRoutes<controller::PaymentSumController>(
      "/chart/paymentSum", "chart:paymentSum:list", "chart:paymentSum:export");
}
// The two lists below need only the sign-in; their exports have a gate.
std::vector<RouteRow> ChartPartnerSumRoutes() {
  // The empty second argument makes ReportRoutes add no gate to the list row. The export
  // permission has no such test: it is put into a gate as it stands, so it must not be left empty.
  return ReportRoutes<controller::PartnerSumController>("/chart/partnerSum", "",
                                                        "chart:partnerSum:export");
}
std::vector<RouteRow> ChartSalespersonSumRoutes() {
  return ReportRoutes<controller::SalespersonSumController>("/chart/salespersonSum", "",
                                                            "chart:salespersonSum:export");
}

}  // namespace router
