#include "app/controller/files/contract_controller.h"

#include <string>

#include "app/controller/answers.h"
#include "app/dto/files/contract_list_request.h"
#include "app/service/files/contract_attachment_files.h"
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

service::ContractService Reader() { return service::ContractService(*dal::GormDb()); }

}  // namespace

void ContractController::List(http::Context& ctx) {
  dto::ContractListRequest request;
  if (auto bound = BindForm(ctx, request); !bound.ok()) return Fail(ctx, bound.error());
  auto page = Reader().GetContractList(true, request);
  if (!page.ok()) return Fail(ctx, page.error());
  response::Response::NewSuccess().SetPageData(page->rows, page->total).Json(ctx);
}

void ContractController::GetHtbhAutoSet(http::Context& ctx) {
  std::string suggestion = Reader().GetHtbhAutoSet(ctx.Query("Isadd").value_or(""));
  response::Response::NewSuccess().SetData("data", suggestion).Json(ctx);
}

void ContractController::Detail(http::Context& ctx) {
  int64_t id = 0;
  if (!record::ParseInteger(ctx.Param("id"), id).ok()) return Fail(ctx, "无效的合同ID");
  auto contract = Reader().GetContractById(id);
  if (!contract.ok()) return Fail(ctx, contract.error());
  response::Response::NewSuccess().SetData("data", *contract).Json(ctx);
}

void ContractController::UploadContractAttachment(http::Context& ctx) {
  const httplib::MultipartFormData* part = ctx.FormFile("file");
  if (part == nullptr) return Fail(ctx, "http: no such file");
  auto url = service::StoreTemporaryAttachment(part->filename, part->content);
  if (!url.ok()) return Fail(ctx, url.error());
  response::Response::NewSuccess().SetData("url", *url).Json(ctx);
}

void ContractController::GetContractAttachments(http::Context& ctx) {
  int64_t contract_id = 0;
  if (!record::ParseInteger(ctx.Param("contractId"), contract_id).ok()) contract_id = 0;
  auto rows = Reader().GetContractAttachmentsByContractId(contract_id);
  if (!rows.ok()) return Fail(ctx, rows.error());
  response::Response::NewSuccess().SetData("data", *rows).Json(ctx);
}

void ContractController::DeleteContractAttachment(http::Context& ctx) {
  int64_t id = 0;
  if (!record::ParseInteger(ctx.Param("id"), id).ok()) id = 0;
  service::ContractService service = Reader();
  auto row = service.GetContractAttachmentById(id);
  if (!row.ok()) {
    if (row.error() == dal::kRecordNotFound) return Fail(ctx, "附件不存在");
    return Fail(ctx, row.error());
  }
  if (auto deleted = service.DeleteContractAttachmentById(id); !deleted.ok())
    return Fail(ctx, deleted.error());
  service::RemoveUnreferencedAttachmentFiles(*dal::GormDb(), {row->file_path});
  Succeed(ctx);
}

}  // namespace controller

namespace router {

std::vector<RouteRow> FilesContractRoutes() {
  using controller::ContractController;
  return {
      {"GET",
       "/files/contract/list",
       Bind(&ContractController::List),
       {PermGate({"files:contract:list"})}},
      {"GET",
       "/files/contract/getHtbhAutoSet",
       Bind(&ContractController::GetHtbhAutoSet),
       {PermGate({"files:contract:add", "files:contract:addcopy", "files:contract:edit"})}},
      {"GET",
       "/files/contract/:id",
       Bind(&ContractController::Detail),
       {PermGate({"files:contract:view", "files:contract:edit", "files:contract:print"})}},
      {"POST",
       "/files/contract/uploadAttachment",
       Bind(&ContractController::UploadContractAttachment),
       {PermGate({"files:contract:add", "files:contract:addcopy", "files:contract:edit"})}},
      {"GET",
       "/files/contract/attachments/:contractId",
       Bind(&ContractController::GetContractAttachments),
       {PermGate({"files:contract:view", "files:contract:edit", "files:contract:addcopy"})}},
      {"DELETE",
       "/files/contract/attachments/:id",
       Bind(&ContractController::DeleteContractAttachment),
       {PermGate({"files:contract:edit"})}},
  };
}

}  // namespace router
