#include "app/controller/files/contract_workbook_controller.h"

#include <string>

#include "app/controller/answers.h"
#include "app/dto/files/contract_list_request.h"
#include "app/middleware/gates.h"
#include "app/model/files/fieldshow_set.h"
#include "app/service/files/contract_service.h"
#include "app/service/files/contract_workbook.h"
#include "app/service/files/field_show_service.h"
#include "common/excel/excel_exporter.h"
#include "framework/dal/gorm.h"
#include "framework/record/record.h"

namespace controller {
namespace {

common::Status WriteTemplateRows(excel::ExcelExporter& exporter) {
  RETURN_IF_ERROR(exporter.Begin());
  for (const auto& sample : service::CreateContractTemplateData())
    RETURN_IF_ERROR(exporter.AddFormattedRow(sample));
  return common::Ok();
}

}  // namespace

void ContractWorkbookController::Export(http::Context& ctx) {
  dto::ContractListRequest request;
  auto bound =
      record::FromForm([&](const std::string& key) { return ctx.FormValue(key); }, request);
  if (!bound.ok()) return Fail(ctx, bound.error());
  // The empty template needs only a sign-in, so the data export's gate depends on the form.
  if (!request.is_template) {
    static const http::Handler kExportGate = middleware::HasPerm({"files:contract:export"});
    kExportGate(ctx);
    if (ctx.IsAborted()) return;
  }

  dal::Gorm& db = *dal::GormDb();
  auto rows = service::FieldShowService(db).GetFieldShowList(model::kFieldshowContract);
  if (!rows.ok()) return Fail(ctx, rows.error());
  const auto columns = service::ContractExportColumns(std::move(*rows), request.is_template);

  excel::ExcelExporter exporter;
  service::PrepareContractExport(exporter, columns, request.is_template);
  common::Status written =
      request.is_template
          ? WriteTemplateRows(exporter)
          : service::WriteContractRows(exporter, service::ContractService(db), request);
  if (!written.ok()) return Fail(ctx, written.error());
  if (auto sent = exporter.ExportAndDownload(ctx); !sent.ok()) return Fail(ctx, sent.error());
}

}  // namespace controller

namespace router {

std::vector<RouteRow> FilesContractWorkbookRoutes() {
  using controller::ContractWorkbookController;
  return {
      {"POST", "/files/contract/export", Bind(&ContractWorkbookController::Export)},
  };
}

}  // namespace router
