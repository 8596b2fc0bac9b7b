/*
 * Turns contracts into a downloadable workbook and an uploaded workbook into contracts. Export
 * picks its columns from the stored field display rows and then writes either sample rows or the
 * contracts matching the list filters, sending the file as the last step. Import stores the upload
 * under a temporary name and lets the import service work through ContractImportStore, whose three
 * callbacks read titles, look up a number and create a contract. As each row commits by itself,
 * rows created before a later error stay stored.
 */
#include "app/controller/files/contract_workbook_controller.h"

#include <string>

#include "app/controller/answers.h"
#include "app/controller/bind_form.h"
#include "app/dto/files/contract_list_request.h"
#include "app/dto/files/contract_save_request.h"
#include "app/middleware/gates.h"
#include "app/model/files/fieldshow_set.h"
#include "app/service/common/workbook_import.h"
#include "app/service/files/contract_import.h"
#include "app/service/files/contract_service.h"
#include "app/service/files/contract_workbook.h"
#include "app/service/files/field_show_service.h"
#include "app/utils/oper_log_utils.h"
#include "common/excel/excel_exporter.h"
#include "common/upload/temp_file.h"
#include "framework/dal/gorm.h"
#include "framework/record/record.h"
#include "framework/response/response.h"

namespace controller {
namespace {

// Begin has to succeed before the first row is added; the first error ends the writing and becomes
// the export's answer.
common::Status WriteTemplateRows(excel::ExcelExporter& exporter) {
  RETURN_IF_ERROR(exporter.Begin());
  for (const auto& sample : service::CreateContractTemplateData())
    RETURN_IF_ERROR(exporter.AddFormattedRow(sample));
  return common::Ok();
}

// The import's view of the contract store: every row is created in a transaction of its own.
service::ContractImportStore ImportStore(dal::Gorm& db) {
  // The callbacks hold the handle by reference, so the store must not outlive it. ImportData
  // passes the shared handle and uses the store within one call.
  return {
      .read_titles =
          [&db] {
            return service::FieldShowService(db).GetFieldShowList(model::kFieldshowContract);
          },
      .find_number = [&db](const std::string& htbh) -> common::Result<int64_t> {
        auto found = service::ContractService(db).GetContractByHtbh(htbh);
        if (!found.ok()) return std::move(found).TakeError();
        // The id is passed on as found, and ContractController's Create reads the same lookup as
        // taken only when the id is above 0.
        return found->id;
      },
      .create = [&db](const model::Contract& contract) -> common::Result<bool> {
        dto::SaveContract save;
        // Only the contract part is copied; what SaveContract adds to it keeps its default value.
        static_cast<model::Contract&>(save) = contract;
        common::Status stored = dal::WithTransaction(db, [&](dal::Transaction& tx) {
          auto inserted = service::ContractService(tx).CreateContract(save);
          return inserted.ok() ? common::Ok() : common::Status(std::move(inserted).TakeError());
        });
        // The result has three outcomes: true for a stored row, false for a number that is already
        // taken, and an error for everything else. Returning the duplicate as an error would hide
        // that difference from the import.
        if (stored.ok()) return true;
        // Another writer stored the number after the check.
        if (stored.kind() == common::ErrorKind::kDuplicateKey) return false;
        return std::move(stored).TakeError();
      },
  };
}

}  // namespace

void ContractWorkbookController::Export(http::Context& ctx) {
  dto::ContractListRequest request;
  auto bound = BindFormFields(ctx, request);
  if (!bound.ok()) return Fail(ctx, bound);
  // The empty template needs only a sign-in, so the data export's gate depends on the form.
  if (!request.is_template && !middleware::PassesPermGate(ctx, {"files:contract:export"})) return;

  dal::Gorm& db = *dal::GormDb();
  auto rows = service::FieldShowService(db).GetFieldShowList(model::kFieldshowContract);
  if (!rows.ok()) return Fail(ctx, rows);
  // The display rows are moved into the call and must not be read after it.
  const auto columns = service::ContractExportColumns(std::move(*rows), request.is_template);

  excel::ExcelExporter exporter;
  service::PrepareContractExport(exporter, columns, request.is_template);
  common::Status written =
      request.is_template
          ? WriteTemplateRows(exporter)
          : service::WriteContractRows(exporter, service::ContractService(db), request);
  if (!written.ok()) return Fail(ctx, written);
  // Comes last so that errors in preparing or writing rows can still be answered through Fail.
  if (auto sent = exporter.ExportAndDownload(ctx); !sent.ok()) return Fail(ctx, sent);
}

void ContractWorkbookController::ImportData(http::Context& ctx) {
  // A server-made unique name inside zdsoft.tempPath, removed when `stored` goes.
  auto stored = upload::StoreFormFile(ctx, "file");
  if (!stored.ok()) return Fail(ctx, service::HtmlEscape(stored.error()));
  auto count = service::ImportContractsFromWorkbook(stored->path(), ImportStore(*dal::GormDb()));
  if (!count.ok()) return Fail(ctx, count);
  const std::string n = std::to_string(*count);
  utils::WriteOperLog(ctx, "批量导入合同资料，共 " + n + " 条", utils::kBusinessImport);
  response::Response::NewSuccess().SetMsg("导入成功，共 " + n + " 条数据").Json(ctx);
}

}  // namespace controller

namespace router {

// The export row has no gate because Export checks the permission itself once the form is bound. A
// gate here would also shut out users who only want the empty template.
std::vector<RouteRow> FilesContractWorkbookRoutes() {
  using controller::ContractWorkbookController;
  return {
      {"POST", "/files/contract/export", Bind(&ContractWorkbookController::Export)},
      {"POST",
       "/files/contract/importData",
       Bind(&ContractWorkbookController::ImportData),
       {PermGate({"files:contract:import"})}},
  };
}

}  // namespace router
