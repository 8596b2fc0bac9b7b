/*
 * Answers the contract reminders as a paged list and as a workbook, both through one read
 * function, so the two go through the same service call. The shared report templates bind the
 * request, call the read and write the answer. The export also picks one of two column sets from
 * the request before it builds any cell.
 */
#include "app/controller/chart/contract_remind_controller.h"

#include "app/controller/chart/report_answers.h"
#include "app/service/chart/contract_remind_service.h"

namespace controller {
namespace {

constexpr std::string_view kNoRemindRows = "没有可导出的合同提醒数据！";

const std::vector<excel::Column> kExpiringColumns = {
    {"htbh", "合同编号", 20},         {"htmc", "合同名称", 30},
    {"end_date", "合同结束日期", 14}, {"sfklx", "收付类型", 12},
    {"htje", "合同金额", 16},         {"money_type", "货币类型", 12},
    {"ysyfje", "已收(已付)金额", 16}, {"wswfje", "未收(未付)金额", 16},
    {"htfl", "合同分类", 26}};
// The workbook keeps a reference to the column vector, not a copy, so the vector has to live at
// least as long; both have static storage here.
const ReportWorkbook kExpiringWorkbook = {"contractRemind", kNoRemindRows, kExpiringColumns};

const std::vector<excel::Column> kRemindColumns = {
    {"htbh", "合同编号", 20},     {"htmc", "合同名称", 30},       {"start_date", "开始日期", 14},
    {"end_date", "结束日期", 14}, {"htfl", "合同分类", 26},       {"sfklx", "收付类型", 12},
    {"htje", "合同金额", 14},     {"money_type", "货币类型", 12}, {"jsfs", "结算方式", 12},
    {"htqdrq", "签订日期", 14},   {"htzt", "合同状态", 12}};
const ReportWorkbook kRemindWorkbook = {"contractRemind", kNoRemindRows, kRemindColumns};

common::Result<service::ListPage<dto::ContractRemindRow>> ReadReminders(
    bool paging, const dto::ContractRemindListRequest& request) {
  return service::ContractRemindService(*dal::GormDb()).GetContractRemindList(paging, request);
}

}  // namespace

void ContractRemindController::List(http::Context& ctx) {
  AnswerReportList<dto::ContractRemindListRequest>(ctx, ReadReminders);
}

void ContractRemindController::Export(http::Context& ctx) {
  AnswerReportExport<dto::ContractRemindListRequest>(
      ctx, ReadReminders,
      [](const dto::ContractRemindListRequest& request) -> const ReportWorkbook& {
        // Only the exact text "expiring" selects the columns with the received and outstanding
        // amounts; an empty or different kind falls through to the general set. The result is
        // returned by reference, so both choices must outlive the call.
        return request.remind_type == "expiring" ? kExpiringWorkbook : kRemindWorkbook;
      });
}

}  // namespace controller

namespace router {

std::vector<RouteRow> ChartContractRemindRoutes() {
  return ReportRoutes<controller::ContractRemindController>(
      "/chart/contractRemind", "chart:contractRemind:list", "chart:contractRemind:export");
}

}  // namespace router
