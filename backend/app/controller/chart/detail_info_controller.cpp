/*
 * Serves five detail reports that differ only in their service call, their columns and their
 * texts. A handler passes a pointer to its service's read method to a shared template, which binds
 * the request, builds the service over the database handle and writes the answer. The list answers
 * whole rows as data, while the export walks the column table and looks up one field per column. A
 * new report therefore needs a column table, a workbook entry, two handlers and a route function.
 */
#include "app/controller/chart/detail_info_controller.h"

#include <string>

#include "app/controller/chart/report_answers.h"
#include "app/service/chart/detail_info_service.h"
#include "framework/dal/gorm.h"

namespace controller {
namespace {

// The first text of an entry is the key by which the export looks up the row's field, so it has to
// follow the spelling of that row type: moneyType here, but money_type in the contract reminders.
// The second is the header.
const std::vector<excel::Column> kPaymentColumns = {
    {"htbh", "合同编号", 20}, {"htmc", "合同名称", 30},      {"htfl", "合同分类", 26},
    {"htje", "合同金额", 14}, {"moneyType", "货币类型", 10}, {"sfklx", "收付类型", 10},
    {"sfbh", "收付编号", 19}, {"jsfs", "结算方式", 13},      {"sfrq", "收付日期", 14},
    {"fpje", "发票金额", 15}, {"sjje", "实际金额", 15},      {"remarks", "备注", 18},
    {"lrr", "录入人", 12},    {"lrrq", "录入日期", 14},      {"xgr", "修改人", 12},
    {"xgrq", "修改日期", 14}};
// The first text starts the file name, as in "paymentInfo_<unix milliseconds>.xlsx". The second is
// the failure answer when the read gives no rows; in that case no workbook is built.
const ReportWorkbook kPaymentWorkbook = {"paymentInfo", "没有可导出的合同收付款明细数据！",
                                         kPaymentColumns};

// Columns appear in the workbook in the order of this table, because headers and cells are both
// taken from it. Moving or adding an entry changes the export alone; the list answer does not use
// the table.
const std::vector<excel::Column> kExecutionColumns = {
    {"htbh", "合同编号", 20}, {"htmc", "合同名称", 30},  {"htfl", "合同分类", 26},
    {"htje", "合同金额", 14}, {"htzt", "合同状态", 12},  {"zxrq", "执行日期", 14},
    {"zxjd", "执行进度", 12}, {"zrr", "执行责任人", 14}, {"htzxqksm", "执行情况说明", 30},
    {"lrr", "录入人", 12},    {"lrrq", "录入日期", 14},  {"xgr", "修改人", 12},
    {"xgrq", "修改日期", 14}};
const ReportWorkbook kExecutionWorkbook = {"executionInfo", "没有可导出的合同执行情况数据！",
                                           kExecutionColumns};

// A cell's format follows the type of the field's value, not the column: a decimal 1200.5 is
// written as "1200.50", and other types go through the general export formatter.
const std::vector<excel::Column> kAmendmentColumns = {
    {"htbh", "合同编号", 20}, {"htmc", "合同名称", 30}, {"htje", "合同金额", 14},
    {"bgbh", "变更编号", 20}, {"bgrq", "变更日期", 14}, {"bgxm", "变更项目", 14},
    {"bgq", "变更前", 20},    {"bgh", "变更后", 20},    {"bgsm", "变更说明", 30},
    {"sqr", "申请人", 12},    {"sqrq", "申请日期", 14}, {"pzr", "批准人", 12},
    {"pzrq", "批准日期", 14}, {"remarks", "备注", 20},  {"lrr", "录入人", 12},
    {"lrrq", "录入日期", 14}, {"xgr", "修改人", 12},    {"xgrq", "修改日期", 14}};
const ReportWorkbook kAmendmentWorkbook = {"amendmentInfo", "没有可导出的合同变更情况数据！",
                                           kAmendmentColumns};

// The table is walked once for each row, so a workbook row has as many cells as there are entries
// here.
const std::vector<excel::Column> kBreachColumns = {
    {"htbh", "合同编号", 20}, {"htmc", "合同名称", 30},       {"htje", "合同金额", 14},
    {"wybh", "违约编号", 20}, {"dfdsr", "对方当事人", 20},    {"htjd", "合同阶段", 12},
    {"wyje", "违约金额", 14}, {"wyyy", "违约原因", 30},       {"clcx", "处理程序", 20},
    {"cljg", "处理结果", 30}, {"wyksrq", "违约开始时间", 14}, {"wyjsrq", "违约结束时间", 14},
    {"remarks", "备注", 20},  {"lrr", "录入人", 12},          {"lrrq", "录入日期", 14},
    {"xgr", "修改人", 12},    {"xgrq", "修改日期", 14}};
const ReportWorkbook kBreachWorkbook = {"breachInfo", "没有可导出的合同违约情况数据！",
                                        kBreachColumns};

const std::vector<excel::Column> kClaimColumns = {
    {"htbh", "合同编号", 20}, {"htmc", "合同名称", 30}, {"htje", "合同金额", 14},
    {"spbh", "索赔编号", 20}, {"sprq", "索赔日期", 14}, {"spyj", "索赔依据", 20},
    {"spfs", "索赔方式", 14}, {"spje", "索赔金额", 14}, {"spyy", "索赔原因", 30},
    {"remarks", "备注", 20},  {"lrr", "录入人", 12},    {"lrrq", "录入日期", 14},
    {"xgr", "修改人", 12},    {"xgrq", "修改日期", 14}};
const ReportWorkbook kClaimWorkbook = {"claimInfo", "没有可导出的合同索赔情况数据！",
                                       kClaimColumns};

}  // namespace

// The template deduces the service, request and page types from the member pointer. That works
// only while the read method is const, is not overloaded and takes (bool, const Request&). A list
// read passes true for paging.
void PaymentInfoController::List(http::Context& ctx) {
  ListReportOf(ctx, &service::PaymentInfoService::GetPaymentInfoList);
}
void PaymentInfoController::Export(http::Context& ctx) {
  // The same read method as the list, but paging now follows the request's is_current: true
  // exports the requested page, false every matching row. In both cases all cells are held in
  // memory before the workbook is written.
  ExportReportOf(ctx, &service::PaymentInfoService::GetPaymentInfoList, kPaymentWorkbook);
}

void ExecutionInfoController::List(http::Context& ctx) {
  ListReportOf(ctx, &service::ExecutionInfoService::GetExecutionInfoList);
}
void ExecutionInfoController::Export(http::Context& ctx) {
  // The workbook is passed by reference and is the same for every request of this report, unlike
  // the contract reminders, where the request chooses it.
  ExportReportOf(ctx, &service::ExecutionInfoService::GetExecutionInfoList, kExecutionWorkbook);
}

void AmendmentInfoController::List(http::Context& ctx) {
  ListReportOf(ctx, &service::AmendmentInfoService::GetAmendmentInfoList);
}
void AmendmentInfoController::Export(http::Context& ctx) {
  ExportReportOf(ctx, &service::AmendmentInfoService::GetAmendmentInfoList, kAmendmentWorkbook);
}

void BreachInfoController::List(http::Context& ctx) {
  ListReportOf(ctx, &service::BreachInfoService::GetBreachInfoList);
}
void BreachInfoController::Export(http::Context& ctx) {
  // A failed read is answered before the row count is looked at, so the message for an empty
  // report appears only after a successful read.
  ExportReportOf(ctx, &service::BreachInfoService::GetBreachInfoList, kBreachWorkbook);
}

void ClaimInfoController::List(http::Context& ctx) {
  ListReportOf(ctx, &service::ClaimInfoService::GetClaimInfoList);
}
void ClaimInfoController::Export(http::Context& ctx) {
  ExportReportOf(ctx, &service::ClaimInfoService::GetClaimInfoList, kClaimWorkbook);
}

}  // namespace controller

namespace router {

std::vector<RouteRow> ChartPaymentInfoRoutes() {
  // The first permission guards GET /chart/paymentInfo/list and the second POST
  // /chart/paymentInfo/export, so a role can be given the view without the download. The order of
  // the two arguments matters: both are plain strings, and the compiler would accept them swapped.
  return ReportRoutes<controller::PaymentInfoController>(
      "/chart/paymentInfo", "chart:paymentInfo:list", "chart:paymentInfo:export");
}
std::vector<RouteRow> ChartExecutionInfoRoutes() {
  return ReportRoutes<controller::ExecutionInfoController>(
      "/chart/executionInfo", "chart:executionInfo:list", "chart:executionInfo:export");
}
std::vector<RouteRow> ChartAmendmentInfoRoutes() {
  return ReportRoutes<controller::AmendmentInfoController>(
      "/chart/amendmentInfo", "chart:amendmentInfo:list", "chart:amendmentInfo:export");
}
std::vector<RouteRow> ChartBreachInfoRoutes() {
  return ReportRoutes<controller::BreachInfoController>(
      "/chart/breachInfo", "chart:breachInfo:list", "chart:breachInfo:export");
}
std::vector<RouteRow> ChartClaimInfoRoutes() {
  return ReportRoutes<controller::ClaimInfoController>("/chart/claimInfo", "chart:claimInfo:list",
                                                       "chart:claimInfo:export");
}

}  // namespace router
