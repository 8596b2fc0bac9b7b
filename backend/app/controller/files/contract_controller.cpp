/*
 * Answers the contract requests: a handler binds or parses its input, calls ContractService and
 * writes a JSON answer, leaving through Fail at the first error. Plain reads go through Reader on
 * the shared database handle, while create, update, batch update and contract delete run their
 * change through InTransaction. Those four keep one order: checks first, then the transaction, and
 * only after its success the log row and any handling of attachment files, because a database
 * rollback cannot undo work on files. The route function binds the handlers to their paths and
 * appends the statistics and workbook rows.
 */
#include "app/controller/files/contract_controller.h"

#include <string>
#include <vector>

#include "app/controller/answers.h"
#include "app/controller/bind_form.h"
#include "app/controller/files/contract_statistics_controller.h"
#include "app/controller/files/contract_workbook_controller.h"
#include "app/dto/files/contract_list_request.h"
#include "app/dto/files/contract_save_request.h"
#include "app/security/security.h"
#include "app/service/common/path_rules.h"
#include "app/service/files/contract_attachment_files.h"
#include "app/service/files/contract_service.h"
#include "app/service/list_support.h"
#include "app/utils/oper_log_utils.h"
#include "framework/dal/gorm.h"
#include "framework/log/log.h"
#include "framework/record/record.h"
#include "framework/response/response.h"

namespace controller {
namespace {

// Builds a new service on the shared handle at each call, outside any transaction opened by
// InTransaction. A check made through it can therefore be overtaken by another writer before the
// change runs.
service::ContractService Reader() { return service::ContractService(*dal::GormDb()); }

// The body gets a service bound to the transaction and must do its writes through that one; a call
// through Reader inside the body would not belong to the transaction. The body's status becomes
// the transaction's result.
template <class Body>
common::Status InTransaction(Body&& body) {
  return dal::WithTransaction(*dal::GormDb(), [&](dal::Transaction& tx) {
    service::ContractService service(tx);
    return body(service);
  });
}

std::vector<std::string> UrlsOf(const std::vector<dto::FileListItem>& items) {
  std::vector<std::string> urls;
  urls.reserve(items.size());
  for (const auto& item : items) urls.push_back(item.url);
  return urls;
}

// Shared by the check before the insert and by the duplicate-key error after it, so the user reads
// the same message whichever of the two catches the number.
std::string DuplicateOnCreate(const std::string& htbh) {
  return "新增合同失败！该合同编号：" + htbh + " 已经存在！";
}

std::string DuplicateOnUpdate(const std::string& htbh) {
  return "合同编号 " + htbh + " 已被其他记录使用";
}

// Records the stored files of the copied contract for the new one; no file is copied.
void RecordCopiedAttachments(int64_t contract_id, const std::vector<std::string>& paths) {
  // Runs after the contract is committed, so a failure is only logged and the loop goes on: with
  // three paths of which the second fails, the first and third are still recorded.
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    // A path from which no file name can be taken becomes an error without reaching the save call,
    // and is then logged like a failed save.
    common::Status saved =
        service::AttachmentFileName(path).empty()
            ? common::Status(common::MakeError(std::string(service::kIllegalFilePath)))
            : service::SaveBusinessContractAttachment(*dal::GormDb(), contract_id, path);
    if (!saved.ok()) {
      logging::Line("--复制新增保存已有附件记录失败: contractID=" + std::to_string(contract_id) +
                    ", filePath=" + path + ", err=" + saved.error());
    }
  }
}

}  // namespace

void ContractController::List(http::Context& ctx) {
  dto::ContractListRequest request;
  if (auto bound = BindFormFields(ctx, request); !bound.ok()) return Fail(ctx, bound);
  auto page = Reader().GetContractList(true, request);
  if (!page.ok()) return Fail(ctx, page);
  response::Response::NewSuccess().SetPageData(page->rows, page->total).Json(ctx);
}

void ContractController::GetHtbhAutoSet(http::Context& ctx) {
  std::string suggestion = Reader().GetHtbhAutoSet(ctx.Query("Isadd").value_or(""));
  response::Response::NewSuccess().SetData("data", suggestion).Json(ctx);
}

void ContractController::Detail(http::Context& ctx) {
  int64_t id = 0;
  // A malformed id is refused here, whereas the attachment handlers below turn it into 0 and go
  // on.
  if (!record::ParseInteger(ctx.Param("id"), id).ok()) return Fail(ctx, "无效的合同ID");
  auto contract = Reader().GetContractById(id);
  if (!contract.ok()) return Fail(ctx, contract);
  response::Response::NewSuccess().SetData("data", *contract).Json(ctx);
}

// The number is checked before anything is written, then the folder, the insert, the log row and
// the attachments follow in that order. Attachments come last because their rows need the id that
// the insert yields.
void ContractController::Create(http::Context& ctx) {
  dto::CreateContractRequest request;
  if (!BindJsonOrFail(ctx, request)) return;
  auto existing = Reader().GetContractByHtbh(request.htbh);
  if (!existing.ok()) return Fail(ctx, existing);
  // A successful lookup does not mean that a contract was found: an id of 0 stands for a free
  // number, and only an id above 0 blocks the insert.
  if (existing->id > 0) return Fail(ctx, DuplicateOnCreate(request.htbh));
  // Made before the insert, so that a folder that cannot be made leaves no contract behind.
  if (!request.file_list.empty()) {
    if (auto folder = service::EnsureAttachmentFolder(); !folder.ok()) return Fail(ctx, folder);
  }
  // Declared outside the body so that the id outlives the transaction; it is used only once the
  // transaction has succeeded.
  int64_t id = 0;
  auto created = InTransaction([&](auto& service) -> common::Status {
    auto inserted = service.CreateContract(request);
    if (!inserted.ok()) return std::move(inserted).TakeError();
    id = *inserted;
    return common::Ok();
  });
  if (!created.ok()) {
    // A second writer of the same number passed the check at the same time.
    if (created.kind() == common::ErrorKind::kDuplicateKey)
      return Fail(ctx, DuplicateOnCreate(request.htbh));
    return Fail(ctx, created);
  }
  // Written before the attachments are handled, so the new contract is logged even when the step
  // after it returns an error.
  utils::WriteOperLog(ctx, "新增合同资料[" + request.htbh + "_" + request.htmc + "]",
                      utils::kBusinessInsert);
  if (!request.file_list.empty()) {
    auto moved =
        service::HandleBusinessContractAttachments(*dal::GormDb(), id, UrlsOf(request.file_list));
    if (!moved.ok()) return Fail(ctx, moved);
  }
  RecordCopiedAttachments(id, request.existing_attachments);
  Succeed(ctx);
}

void ContractController::Update(http::Context& ctx) {
  dto::CreateContractRequest request;
  if (!BindJsonOrFail(ctx, request)) return;
  // The contract's own id is left out of the count. Contract 7 saved with its number unchanged
  // gives 0 and passes, while the same number on contract 9 gives 1 and is refused.
  auto others = Reader().CountOtherContractsWithHtbh(request.htbh, request.id);
  if (!others.ok()) return Fail(ctx, others);
  if (*others > 0) return Fail(ctx, DuplicateOnUpdate(request.htbh));
  // The folder is made sure of before the transaction, as in Create, so a folder error returns
  // while the stored contract is still unchanged.
  if (!request.file_list.empty()) {
    if (auto folder = service::EnsureAttachmentFolder(); !folder.ok()) return Fail(ctx, folder);
  }
  auto updated = InTransaction([&](auto& service) { return service.UpdateContract(request); });
  if (!updated.ok()) {
    // The count above can be out of date by the time the update runs; the database's duplicate-key
    // error then gives the same answer as the check.
    if (updated.kind() == common::ErrorKind::kDuplicateKey)
      return Fail(ctx, DuplicateOnUpdate(request.htbh));
    return Fail(ctx, updated);
  }
  utils::WriteOperLog(ctx, "修改合同资料[" + request.htbh + "_" + request.htmc + "]",
                      utils::kBusinessUpdate);
  if (!request.file_list.empty()) {
    auto moved = service::HandleBusinessContractAttachments(*dal::GormDb(), request.id,
                                                            UrlsOf(request.file_list));
    if (!moved.ok()) return Fail(ctx, moved);
  }
  response::Response::NewSuccess().SetMsg("修改成功").Json(ctx);
}

void ContractController::BatchUpdate(http::Context& ctx) {
  dto::BatchUpdateContractRequest request;
  if (!BindJsonOrFail(ctx, request)) return;
  std::string user_name = security::GetAuthUserName(ctx);
  auto updated =
      InTransaction([&](auto& service) { return service.BatchUpdateContract(request, user_name); });
  if (!updated.ok()) return Fail(ctx, updated);
  // Resolved again only to get the title for the log. The change is already stored, so an error
  // here merely leaves the title out of the log text.
  auto change = service::ResolveContractFieldChange(request.field, request.value);
  utils::WriteOperLog(ctx,
                      "批量修改：" + service::ContractTitleList(request.data) +
                          (change.ok() ? change->title : std::string()),
                      utils::kBusinessUpdate);
  response::Response::NewSuccess().SetMsg("批量修改成功").Json(ctx);
}

void ContractController::Delete(http::Context& ctx) {
  std::vector<int64_t> ids = service::ParseUntrimmedIds(ctx.Param("ids"));
  if (ids.empty()) return Fail(ctx, "无效的合同ID");
  // Read before the delete because the log text needs the contracts' titles, and the rows can no
  // longer be read afterwards.
  auto named = Reader().GetContractsByIds(ids);
  if (!named.ok()) return Fail(ctx, named);
  std::vector<std::string> paths;
  auto deleted = InTransaction([&](auto& service) -> common::Status {
    auto removed = service.DeleteContracts(ids);
    if (!removed.ok()) return std::move(removed).TakeError();
    // The file paths are carried out of the transaction and used only after it succeeded. Removing
    // files inside the body could leave contracts whose files are gone if the delete then failed.
    paths = std::move(*removed);
    return common::Ok();
  });
  if (!deleted.ok()) return Fail(ctx, deleted);
  service::RemoveUnreferencedAttachmentFiles(*dal::GormDb(), paths);
  utils::WriteOperLog(ctx, "删除合同资料" + service::ContractTitleList(*named),
                      utils::kBusinessDelete);
  response::Response::NewSuccess().SetMsg("删除成功").Json(ctx);
}

// Stores the uploaded content and answers with its url; no contract or attachment row is written
// by this handler.
void ContractController::UploadContractAttachment(http::Context& ctx) {
  const http::FormPart* part = ctx.FormFile("file");
  if (part == nullptr) return Fail(ctx, "http: no such file");
  auto url = service::StoreTemporaryAttachment(part->filename, part->content);
  if (!url.ok()) return Fail(ctx, url);
  response::Response::NewSuccess().SetData("url", *url).Json(ctx);
}

void ContractController::GetContractAttachments(http::Context& ctx) {
  int64_t contract_id = 0;
  // An unreadable id becomes 0 and the lookup still runs, so the answer is whatever the service
  // returns for contract 0, not an invalid-id message.
  if (!record::ParseInteger(ctx.Param("contractId"), contract_id).ok()) contract_id = 0;
  auto rows = Reader().GetContractAttachmentsByContractId(contract_id);
  if (!rows.ok()) return Fail(ctx, rows);
  response::Response::NewSuccess().SetData("data", *rows).Json(ctx);
}

void ContractController::DeleteContractAttachment(http::Context& ctx) {
  int64_t id = 0;
  if (!record::ParseInteger(ctx.Param("id"), id).ok()) id = 0;
  service::ContractService service = Reader();
  // The row is fetched first for two reasons: a missing attachment gets its own message, and the
  // file path is still needed once the row is deleted.
  auto row = service.GetContractAttachmentById(id);
  if (!row.ok()) {
    if (row.kind() == common::ErrorKind::kNotFound) return Fail(ctx, "附件不存在");
    return Fail(ctx, row);
  }
  if (auto deleted = service.DeleteContractAttachmentById(id); !deleted.ok())
    return Fail(ctx, deleted);
  // The row must be gone before this call, since otherwise its own reference to the file would
  // still count.
  service::RemoveUnreferencedAttachmentFiles(*dal::GormDb(), {row->file_path});
  Succeed(ctx);
}

}  // namespace controller

namespace router {

// The parameter names in the paths are a contract with the handlers: Detail reads "id", Delete
// reads "ids" and GetContractAttachments reads "contractId". Renaming one in a path without its
// handler leaves the handler without its value.
std::vector<RouteRow> FilesContractRoutes() {
  using controller::ContractController;
  std::vector<RouteRow> rows = {
      {"GET",
       "/files/contract/list",
       Bind(&ContractController::List),
       {PermGate({"files:contract:list"})}},
      {"GET",
       "/files/contract/getHtbhAutoSet",
       Bind(&ContractController::GetHtbhAutoSet),
       {PermGate({"files:contract:add", "files:contract:addcopy", "files:contract:edit"})}},
      {"POST",
       "/files/contract/addContract",
       Bind(&ContractController::Create),
       {PermGate({"files:contract:add", "files:contract:addcopy"})}},
      {"GET",
       "/files/contract/:id",
       Bind(&ContractController::Detail),
       {PermGate({"files:contract:view", "files:contract:edit", "files:contract:print"})}},
      {"POST",
       "/files/contract/updateContract",
       Bind(&ContractController::Update),
       {PermGate({"files:contract:edit"})}},
      {"POST",
       "/files/contract/batchUpdate",
       Bind(&ContractController::BatchUpdate),
       {PermGate({"files:contract:edit"})}},
      {"DELETE",
       "/files/contract/:ids",
       Bind(&ContractController::Delete),
       {PermGate({"files:contract:delete"})}},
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
  // The returned vector lives until its loop ends, so its rows can be moved out instead of copied.
  // The contract rows come first, then the statistics rows, then the workbook rows.
  for (auto& row : FilesContractStatisticsRoutes()) rows.push_back(std::move(row));
  for (auto& row : FilesContractWorkbookRoutes()) rows.push_back(std::move(row));
  return rows;
}

}  // namespace router
