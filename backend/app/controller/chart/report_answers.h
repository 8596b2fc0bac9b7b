#pragma once
// The list and export answers that every contract report shares.
//
//   void PaymentInfoController::List(http::Context& ctx) {
//     AnswerReportList<dto::PaymentInfoListRequest>(ctx, [](bool paging, const auto& request) {
//       return service::PaymentInfoService(*dal::GormDb()).GetPaymentInfoList(paging, request);
//     });
//   }
//
// A list binds its request from the query string, an export from its form body. A failed read
// is answered as a failure, never as an empty report.

#include <string>
#include <string_view>
#include <vector>

#include "app/controller/answers.h"
#include "app/controller/bind_form.h"
#include "app/router/route_row.h"
#include "app/service/chart/report_support.h"
#include "common/excel/excel_exporter.h"
#include "common/utils/export_value.h"
#include "framework/dal/gorm.h"
#include "framework/http/context.h"
#include "framework/record/record.h"
#include "framework/response/response.h"

namespace controller {

// How one report is written to a workbook.
struct ReportWorkbook {
  std::string_view report_key;       // the file name is "<key>_<unix milliseconds>.xlsx"
  std::string_view no_rows_message;  // the answer when nothing matches
  const std::vector<excel::Column>& columns;
};

// A decimal with exactly two decimals ("1200.50", "0.00"); every other value as the exporter
// formats it (true as "是", false and empty dates as empty cells).
excel::CellValue ReportCell(const std::optional<utils::ExportValue>& value);

// Writes the rows' cells under the report's headers and sends the workbook, or answers the
// writer's failure.
void SendReportWorkbook(http::Context& ctx, const ReportWorkbook& workbook,
                        const std::vector<std::vector<excel::CellValue>>& rows);

// list(paging, request) gives the rows and total of the report.
template <record::Described Request, class Lister>
void AnswerReportList(http::Context& ctx, Lister&& list) {
  Request request;
  if (auto bound = BindQueryFields(ctx, request); !bound.ok()) return Fail(ctx, bound);
  auto page = list(true, request);
  if (!page.ok()) return Fail(ctx, service::kReportReadFailed);
  response::Response::NewSuccess().SetPageData(page->rows, page->total).Json(ctx);
}

// The requested page when "isCurrent" is true, else every matching row; workbook_of(request)
// chooses the columns.
template <record::Described Request, class Lister, class WorkbookOf>
void AnswerReportExport(http::Context& ctx, Lister&& list, WorkbookOf&& workbook_of) {
  Request request;
  if (auto bound = BindFormFields(ctx, request); !bound.ok()) return Fail(ctx, bound);
  auto page = list(request.is_current, request);
  if (!page.ok()) return Fail(ctx, service::kReportReadFailed);
  const ReportWorkbook& workbook = workbook_of(request);
  if (page->rows.empty()) return Fail(ctx, workbook.no_rows_message);
  std::vector<std::vector<excel::CellValue>> cells;
  cells.reserve(page->rows.size());
  for (const auto& row : page->rows) {
    std::vector<excel::CellValue>& out = cells.emplace_back();
    out.reserve(workbook.columns.size());
    for (const excel::Column& column : workbook.columns)
      out.push_back(ReportCell(utils::FindFieldValue(row, column.key)));
  }
  SendReportWorkbook(ctx, workbook, cells);
}

// The list of a report whose service reads it with get_list(paging, request).
template <class Service, class Request, class Page>
void ListReportOf(http::Context& ctx, Page (Service::*get_list)(bool, const Request&) const) {
  AnswerReportList<Request>(ctx, [get_list](bool paging, const Request& request) {
    Service service(*dal::GormDb());
    return (service.*get_list)(paging, request);
  });
}

// The export of a report with one column set.
template <class Service, class Request, class Page>
void ExportReportOf(http::Context& ctx, Page (Service::*get_list)(bool, const Request&) const,
                    const ReportWorkbook& workbook) {
  AnswerReportExport<Request>(
      ctx,
      [get_list](bool paging, const Request& request) {
        Service service(*dal::GormDb());
        return (service.*get_list)(paging, request);
      },
      [&](const Request&) -> const ReportWorkbook& { return workbook; });
}

}  // namespace controller

namespace router {

// GET <family>/list behind list_perm (none when empty: a sign-in suffices) and POST
// <family>/export behind export_perm.
template <class Controller>
std::vector<RouteRow> ReportRoutes(const std::string& family, const std::string& list_perm,
                                   const std::string& export_perm) {
  std::vector<RouteRow> rows;
  rows.push_back({"GET", family + "/list", Bind(&Controller::List)});
  if (!list_perm.empty()) rows.back().gates.push_back(PermGate({list_perm}));
  rows.push_back(
      {"POST", family + "/export", Bind(&Controller::Export), {PermGate({export_perm})}});
  return rows;
}

}  // namespace router
