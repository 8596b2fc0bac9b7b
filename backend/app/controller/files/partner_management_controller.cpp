/*
 * Answers the HTTP requests about partner units: listing, search, number lookup, detail, create,
 * update, delete, workbook export and import. A handler reads its input from the request, calls a
 * service opened on the shared database handle, and returns straight after a failure answer. The
 * handlers that write to the store log the operation only once the service has reported success.
 * The table at the end ties each path to its handler and its permission gates, except that the
 * export handler runs its gate itself.
 */
#include "app/controller/files/partner_management_controller.h"

#include <string>

#include "app/controller/answers.h"
#include "app/controller/bind_form.h"
#include "app/dto/files/partner_management_request.h"
#include "app/middleware/gates.h"
#include "app/service/files/contract_service.h"
#include "app/service/files/partner_import.h"
#include "app/service/files/partner_management_service.h"
#include "app/utils/oper_log_utils.h"
#include "common/excel/excel_exporter.h"
#include "common/upload/temp_file.h"
#include "common/utils/string_utils.h"
#include "framework/dal/gorm.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"
#include "framework/response/response.h"

namespace controller {
namespace {

// Used inside Export and not in the route table, because only a request for stored rows is tested
// against it.
constexpr const char* kExportPerm = "files:partnerManagement:export";

service::PartnerManagementService Partners() {
  // Gives a new service object on each call, so a handler with several steps keeps one in a local
  // variable.
  return service::PartnerManagementService(*dal::GormDb());
}

// Column widths of the partner workbook; 15 for the columns not named.
double PartnerColumnWidth(const std::string& field) {
  if (field == "dwmc" || field == "lxdz" || field == "remarks") return 30;
  if (field == "flmc" || field == "yhzh" || field == "email" || field == "shuihao") return 22;
  return 15;
}

// "[" + number + "_" + name + "]" for each id that names a unit, in the given order.
std::string RemovedUnitNotes(service::PartnerManagementService& partners,
                             const std::vector<int64_t>& ids) {
  std::string notes;
  for (int64_t id : ids) {
    auto found = partners.GetPartnerById(id);
    // An id of zero or below marks a unit that was not found. Such a unit is skipped, so the note
    // can name fewer units than were asked for.
    if (found.id <= 0) continue;
    // The separator depends on the text so far, not on the position in the list. Ids 1, 2, 3 with
    // unit 1 missing therefore give "[002_B], [003_C]" with no leading comma.
    if (!notes.empty()) notes += ", ";
    notes += "[" + found.dwbh + "_" + found.dwmc + "]";
  }
  return notes;
}

// Works in a fixed order: columns, options, Begin, rows, download. The first failing step ends the
// work, and its status goes back to the caller, which turns it into the answer.
common::Status WritePartnerWorkbook(http::Context& ctx, bool is_template,
                                    const std::vector<dto::PartnerManagementListResponse>& rows) {
  std::vector<excel::Column> columns;
  // The template flag selects the field set here and the red font below, so a template and an
  // export of stored units can differ in both.
  for (const auto& field : service::getPartnerExportFields(is_template))
    columns.push_back({field.field_name, field.f_name, PartnerColumnWidth(field.field_name)});
  excel::ExportOptions options = excel::StandardExportOptions();
  if (is_template) options.red_font_fields = {"dwbh", "dwmc"};

  excel::ExcelExporter exporter;
  // The options are moved into the exporter, so every change to them must come before this chain.
  // The milliseconds in the file name keep exports made at different moments apart.
  exporter.SetOptions(std::move(options))
      .SetFileName("partnerManagement_" + std::to_string(datetime::Datetime::Now().UnixMilli()))
      .SetColumns(columns);
  // Begun before the rows, so that no matching unit still gives the header row.
  RETURN_IF_ERROR(exporter.Begin());
  // A row that cannot be added stops the loop, and the download step is then not reached.
  for (const auto& row : rows) RETURN_IF_ERROR(exporter.AddFormattedRow(row));
  return exporter.ExportAndDownload(ctx);
}

}  // namespace

void PartnerManagementController::List(http::Context& ctx) {
  dto::PartnerManagementListRequest request;
  if (auto bound = BindFormFields(ctx, request); !bound.ok()) return Fail(ctx, bound);
  // The first argument is fixed to true here, while Export derives it from the selections field.
  auto page = Partners().GetPartnerList(true, request);
  response::Response::NewSuccess().SetPageData(page.rows, page.total).Json(ctx);
}

void PartnerManagementController::Search(http::Context& ctx) {
  // A missing keyword is searched for as empty text and is not refused.
  auto rows = Partners().SearchByKeyword(ctx.Query("keyword").value_or(""));
  response::Response::NewSuccess().SetData("data", rows).Json(ctx);
}

void PartnerManagementController::GetDwbhAutoSet(http::Context& ctx) {
  std::string number = Partners().GetDwbhAutoSet(ctx.Query("Isadd").value_or(""));
  response::Response::NewSuccess().SetData("data", number).Json(ctx);
}

void PartnerManagementController::GetWldwIdIsAdd(http::Context& ctx) {
  response::Response::NewSuccess().SetData("data", Partners().GetWldwIdIsAdd()).Json(ctx);
}

void PartnerManagementController::Detail(http::Context& ctx) {
  int64_t id = 0;
  // Text that is not an integer becomes id 0. A request for "abc" thus gets a success answer with
  // whatever the service returns for 0, not an error.
  if (!record::ParseInteger(ctx.Param("infoId"), id).ok()) id = 0;
  response::Response::NewSuccess().SetData("data", Partners().GetPartnerById(id)).Json(ctx);
}

void PartnerManagementController::Create(http::Context& ctx) {
  dto::CreatePartnerManagementRequest request;
  if (!BindJsonOrFail(ctx, request)) return;
  auto partners = Partners();
  // Built once because a clash can show up in two places, the lookup below and the unique key
  // during the insert, and the client should read the same words either way.
  const std::string duplicate = "新增往来单位信息失败！该单位编号：" + request.dwbh + " 已经存在！";
  if (partners.GetPartnerByDwbh(request.dwbh).id > 0) return Fail(ctx, duplicate);
  if (auto stored = partners.CreatePartner(request); !stored.ok()) {
    // A second writer of the number passed the test at the same time; the unique key refused us.
    if (stored.kind() == common::ErrorKind::kDuplicateKey) return Fail(ctx, duplicate);
    // Other storage errors keep their own message, so they are not mistaken for a taken number.
    return Fail(ctx, stored);
  }
  utils::WriteOperLog(ctx, "新增往来单位记录[" + request.dwmc + "]", utils::kBusinessInsert);
  Succeed(ctx);
}

void PartnerManagementController::Update(http::Context& ctx) {
  dto::UpdatePartnerManagementRequest request;
  if (!BindJsonOrFail(ctx, request)) return;
  auto partners = Partners();
  const std::string duplicate = "修改的单位编号：" + request.dwbh + " 重复，该编号已经存在！";
  // Checked against the stored units other than this one: the client's "oldDwbh" says nothing
  // about what is stored, so trusting it would let a duplicate number through.
  auto used = partners.DwbhUsedByOther(request.dwbh, request.id);
  // The lookup itself can fail. That is answered as an error, since taking it for "not used" would
  // skip the duplicate test.
  if (!used.ok()) return Fail(ctx, used);
  // Unit 5 may save its own number again, because its id is left out of the search, but it is
  // refused the number that unit 8 holds.
  if (*used) return Fail(ctx, duplicate);
  if (auto stored = partners.UpdatePartner(request); !stored.ok()) {
    // Another request can take the number between the test above and this write. The unique key
    // then reports the clash.
    if (stored.kind() == common::ErrorKind::kDuplicateKey) return Fail(ctx, duplicate);
    return Fail(ctx, stored);
  }
  utils::WriteOperLog(ctx, "修改往来单位记录[" + request.dwbh + "_" + request.dwmc + "]",
                      utils::kBusinessUpdate);
  Succeed(ctx);
}

void PartnerManagementController::Remove(http::Context& ctx) {
  // The path segment is a comma list such as "3,7". If it does not parse, the request ends before
  // anything is read or deleted.
  auto ids = utils::StringToIntSlice(ctx.Param("infoIds"), ",");
  if (!ids.ok()) return Fail(ctx, ids);
  auto partners = Partners();
  // Must run before the delete, because the lookup needs the units to be still stored.
  const std::string notes = RemovedUnitNotes(partners, *ids);
  if (auto removed = partners.DeletePartner(*ids); !removed.ok()) return Fail(ctx, removed);
  // Ids that named no unit are absent from this text. If none did, it ends without any brackets.
  utils::WriteOperLog(ctx, "删除往来单位记录" + notes, utils::kBusinessDelete);
  Succeed(ctx);
}

void PartnerManagementController::Export(http::Context& ctx) {
  dto::PartnerManagementListRequest request;
  if (auto bound = BindFormFields(ctx, request); !bound.ok()) return Fail(ctx, bound);
  std::vector<dto::PartnerManagementListResponse> rows;
  if (request.is_template) {
    // The template rows come from a call that takes neither the request nor a database handle, so
    // the bound filters have no effect on them.
    rows = service::PartnerTemplateRows();
  } else {
    // The gate depends on the template switch, so it runs here, after binding.
    if (!middleware::PassesPermGate(ctx, {kExportPerm})) return;
    // Only the exact word "all" passes false. Empty selections still pass true, the value that
    // List uses.
    rows = Partners().GetPartnerList(request.selections != "all", request).rows;
  }
  // On success the workbook itself is the answer, so nothing more may be written to the context
  // afterwards.
  if (auto written = WritePartnerWorkbook(ctx, request.is_template, rows); !written.ok())
    return Fail(ctx, written);
}

void PartnerManagementController::ImportData(http::Context& ctx) {
  auto stored = upload::StoreFormFileWithClientExtension(ctx, "file");
  // The error text is escaped before it is sent, so markup characters in it show up as plain text
  // in a browser.
  if (!stored.ok()) return Fail(ctx, utils::HtmlEscape(stored.error()));
  auto partners = Partners();
  auto count = service::ImportPartnersFromWorkbook(partners, stored->path());
  if (!count.ok()) return Fail(ctx, count);
  const std::string n = std::to_string(*count);
  utils::WriteOperLog(ctx, "批量导入往来单位资料，共 " + n + " 条", utils::kBusinessImport);
  response::Response::NewSuccess().SetMsg("导入成功，共 " + n + " 条数据").Json(ctx);
}

}  // namespace controller

namespace router {

// The parameter names in the paths are a contract with the handlers: Detail reads "infoId" and
// Remove reads "infoIds", so a rename has to be made in both places.
std::vector<RouteRow> FilesPartnerManagementRoutes() {
  using controller::PartnerManagementController;
  return {
      {"GET",
       "/files/partnerManagement/list",
       Bind(&PartnerManagementController::List),
       {PermGate({"files:partnerManagement:list"})}},
      {"GET", "/files/partnerManagement/search", Bind(&PartnerManagementController::Search)},
      {"GET",
       "/files/partnerManagement/getDwbhAutoSet",
       Bind(&PartnerManagementController::GetDwbhAutoSet),
       {PermGate({"files:partnerManagement:add", "files:partnerManagement:edit"})}},
      {"GET",
       "/files/partnerManagement/getWldwIdIsAdd",
       Bind(&PartnerManagementController::GetWldwIdIsAdd),
       {PermGate({"files:partnerManagement:add"})}},
      {"GET",
       "/files/partnerManagement/:infoId",
       Bind(&PartnerManagementController::Detail),
       {PermGate({"files:partnerManagement:edit"})}},
      {"POST",
       "/files/partnerManagement/addPartner",
       Bind(&PartnerManagementController::Create),
       {PermGate({"files:partnerManagement:add"})}},
      {"PUT",
       "/files/partnerManagement/updatePartner",
       Bind(&PartnerManagementController::Update),
       {PermGate({"files:partnerManagement:edit"})}},
      {"DELETE",
       "/files/partnerManagement/:infoIds",
       Bind(&PartnerManagementController::Remove),
       {PermGate({"files:partnerManagement:delete"})}},
      {"POST", "/files/partnerManagement/export", Bind(&PartnerManagementController::Export)},
      {"POST",
       "/files/partnerManagement/importData",
       Bind(&PartnerManagementController::ImportData),
       {PermGate({"files:partnerManagement:import"})}},
  };
}

}  // namespace router
