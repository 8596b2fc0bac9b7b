/*
 * Implements the linked record requests once for all kinds; what differs between kinds comes from
 * Kind, namely its record type, its texts and route words in kInfo, its title field and its
 * special export cells. Reads use a LinkedRecordService on the shared handle. Create and Update
 * both go through SaveBody, which, like Delete, changes data in a transaction and writes the log
 * row only after success. Export gathers the records first and then builds and sends the workbook.
 * LinkedRecordRoutes derives paths and permissions from the same kInfo, so a kind needs no routing
 * code of its own.
 */
#pragma once
// The definitions of LinkedRecordController. Only the source unit of each kind's controller
// includes this, and instantiates the template there once for its kind.

#include <string>
#include <vector>

#include "app/controller/answers.h"
#include "app/controller/bind_form.h"
#include "app/controller/files/linked_record_controller.h"
#include "app/dto/files/linked_record_requests.h"
#include "app/security/security.h"
#include "app/service/files/linked_record_service.h"
#include "app/service/list_support.h"
#include "app/utils/oper_log_utils.h"
#include "common/excel/excel_exporter.h"
#include "common/utils/export_value.h"
#include "common/utils/string_utils.h"
#include "framework/dal/gorm.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"
#include "framework/response/response.h"

namespace controller {

namespace linked_detail {

// Runs one change of a kind in its own transaction.
template <class Kind, class Body>
common::Status InTransaction(Body&& body) {
  // The body must write through the service it is given, since only that one is bound to the
  // transaction.
  return dal::WithTransaction(*dal::GormDb(), [&](dal::Transaction& tx) {
    service::LinkedRecordService<Kind> service(tx);
    return body(service);
  });
}

// The cell of one export column: the kind's own form, else the common form of the field.
template <class Kind>
excel::CellValue ExportCell(const typename Kind::Record& row, std::string_view key) {
  // The kind is asked first, so it can override a field that the common form would also handle; an
  // empty result means that it has no form of its own for this key.
  if (auto own = Kind::ExportCell(row, key)) return *own;
  return excel::ToCell(utils::FormatExportValue(utils::FindFieldValue(row, key)));
}

// Columns, options and file name are set before the first row, and the file is sent only after
// every row was added. An error on a row returns before the download starts, so the caller can
// still answer with Fail.
template <class Kind>
common::Status WriteWorkbook(http::Context& ctx, const std::vector<typename Kind::Record>& rows) {
  const service::LinkedKindInfo& info = Kind::kInfo;
  std::vector<excel::Column> columns;
  for (const auto& c : info.export_columns)
    columns.push_back({std::string(c.key), std::string(c.header), c.width});
  excel::ExcelExporter exporter;
  // The name joins the route key and the current time in milliseconds, for example
  // "contractClaim_1700000000000", so exports made at different milliseconds get different names.
  exporter.SetOptions(excel::StandardExportOptions())
      .SetFileName(std::string(info.route_key) + "_" +
                   std::to_string(datetime::Datetime::Now().UnixMilli()))
      .SetColumns(columns);
  // One buffer serves all rows. Its size equals the column count and each slot is overwritten for
  // every row, so no cell carries over from the row before.
  std::vector<excel::CellValue> cells(columns.size());
  for (const auto& row : rows) {
    for (size_t i = 0; i < columns.size(); ++i) cells[i] = ExportCell<Kind>(row, columns[i].key);
    RETURN_IF_ERROR(exporter.AddRow(std::span<const excel::CellValue>(cells)));
  }
  return exporter.ExportAndDownload(ctx);
}

// Create and update: the body, the change in one transaction, the log row once it committed.
template <class Kind>
void SaveBody(http::Context& ctx, service::LinkedWrite write) {
  typename Kind::Record save;
  if (!BindJsonOrFail(ctx, save)) return;
  const bool is_update = write == service::LinkedWrite::kUpdate;
  // Set after binding, so an update records the signed-in user and today's date whatever the body
  // held in these two fields. Moving this above the bind would let the body overwrite them.
  if (is_update) {
    save.xgr = security::GetAuthUserName(ctx);
    save.xgrq = datetime::Date::Now().Midnight();
  }
  // The return type is spelled out because the two paths differ: Update gives a status, Create
  // gives an id. The id is dropped, as neither the log text nor the answer uses it.
  auto stored = InTransaction<Kind>([&](auto& service) -> common::Status {
    if (is_update) return service.Update(save);
    auto id = service.Create(save);
    if (!id.ok()) return std::move(id).TakeError();
    return common::Ok();
  });
  if (!stored.ok()) return Fail(ctx, stored);
  const service::LinkedKindInfo& info = Kind::kInfo;
  // The title comes from the bound record through the kind's member pointer, so the log shows the
  // submitted value without another read.
  utils::WriteOperLog(ctx,
                      service::FillPattern(is_update ? info.update_title : info.create_title,
                                           save.*Kind::kTitleField),
                      is_update ? utils::kBusinessUpdate : utils::kBusinessInsert);
  Succeed(ctx);
}

}  // namespace linked_detail

template <class Kind>
void LinkedRecordController<Kind>::List(http::Context& ctx) {
  dto::LinkedRecordListRequest request;
  if (auto bound = BindFormFields(ctx, request); !bound.ok()) return Fail(ctx, bound);
  service::LinkedRecordService<Kind> reader(*dal::GormDb());
  // The contract number is passed beside the request as an argument of its own, which is what ties
  // the page to one contract.
  auto page = reader.GetList(request, request.htbh, true);
  if (!page.ok()) return Fail(ctx, page);
  response::Response::NewSuccess().SetPageData(page->rows, page->total).Json(ctx);
}

// Explicit instantiation compiles this member for every kind, so it must also build for kinds
// without a number; those simply get no route to it.
template <class Kind>
void LinkedRecordController<Kind>::GetNumberAutoSet(http::Context& ctx) {
  service::LinkedRecordService<Kind> reader(*dal::GormDb());
  std::string suggestion = reader.GetNumberAutoSet(ctx.FormValue("Isadd").value_or(""));
  response::Response::NewSuccess().SetData("data", suggestion).Json(ctx);
}

template <class Kind>
void LinkedRecordController<Kind>::Detail(http::Context& ctx) {
  int64_t id = 0;
  if (!record::ParseInteger(ctx.Param("id"), id).ok()) return Fail(ctx, Kind::kInfo.invalid_id);
  service::LinkedRecordService<Kind> reader(*dal::GormDb());
  auto row = reader.GetById(id);
  if (!row.ok()) return Fail(ctx, row);
  response::Response::NewSuccess().SetData("data", *row).Json(ctx);
}

template <class Kind>
void LinkedRecordController<Kind>::Create(http::Context& ctx) {
  linked_detail::SaveBody<Kind>(ctx, service::LinkedWrite::kCreate);
}

template <class Kind>
void LinkedRecordController<Kind>::Update(http::Context& ctx) {
  linked_detail::SaveBody<Kind>(ctx, service::LinkedWrite::kUpdate);
}

template <class Kind>
void LinkedRecordController<Kind>::Delete(http::Context& ctx) {
  std::vector<int64_t> ids = service::ParseUntrimmedIds(ctx.Param("ids"));
  // A list without a usable id is refused before a transaction is opened.
  if (ids.empty()) return Fail(ctx, Kind::kInfo.invalid_id);
  auto removed =
      linked_detail::InTransaction<Kind>([&](auto& service) { return service.Delete(ids); });
  if (!removed.ok()) return Fail(ctx, removed);
  // The count is that of the ids named, not of the rows removed.
  utils::WriteOperLog(ctx,
                      service::FillPattern(Kind::kInfo.delete_title, std::to_string(ids.size())),
                      utils::kBusinessDelete);
  Succeed(ctx);
}

template <class Kind>
void LinkedRecordController<Kind>::Export(http::Context& ctx) {
  dto::LinkedRecordExportRequest request;
  if (auto bound = BindFormFields(ctx, request); !bound.ok()) return Fail(ctx, bound);
  service::LinkedRecordService<Kind> reader(*dal::GormDb());
  // Listed ids whatever their contract; without a list, the records of the contract. No word
  // has a meaning of its own here: "all" lists no id.
  auto rows = request.selections.empty()
                  ? reader.GetListByHtbh(request.htbh)
                  : reader.GetListByIds(service::ParseIds(request.selections));
  if (!rows.ok()) return Fail(ctx, rows);
  // An empty result is answered with the kind's own message, so no workbook with only a header row
  // is sent.
  if (rows->empty()) return Fail(ctx, Kind::kInfo.nothing_to_export);
  if (auto written = linked_detail::WriteWorkbook<Kind>(ctx, *rows); !written.ok())
    return Fail(ctx, written);
}

template <class Kind>
std::vector<router::RouteRow> LinkedRecordRoutes() {
  using Controller = LinkedRecordController<Kind>;
  using router::Bind;
  using router::PermGate;
  const service::LinkedKindInfo& info = Kind::kInfo;
  // For the route key "contractClaim" the base is "/files/contractClaim", and the create path
  // becomes "/files/contractClaim/addContractClaim". The permission prefix uses perm_word instead,
  // a separate setting that need not match the route key.
  const std::string base = "/files/" + std::string(info.route_key);
  const std::string name = utils::ToCamelCase(info.route_key);
  const std::string perm = "files:" + std::string(info.perm_word) + ":";

  std::vector<router::RouteRow> rows = {{"GET", base + "/list", Bind(&Controller::List)}};
  // This is an ordinary condition, so the branch is compiled for each kind and number_route must
  // exist in all of them. A numbered kind gets seven rows and the others six.
  if (service::LinkedRecordService<Kind>::kHasNumber) {
    rows.push_back(
        {"GET", base + "/" + std::string(info.number_route), Bind(&Controller::GetNumberAutoSet)});
  }
  // The names "id" here and "ids" in the delete path are the ones that Detail and Delete read from
  // the context, so they have to change together.
  rows.push_back({"GET", base + "/:id", Bind(&Controller::Detail)});
  // The gate's permission is the prefix plus the action word; note that the update path pairs with
  // "edit", not with "update".
  rows.push_back(
      {"POST", base + "/add" + name, Bind(&Controller::Create), {PermGate({perm + "add"})}});
  rows.push_back(
      {"POST", base + "/update" + name, Bind(&Controller::Update), {PermGate({perm + "edit"})}});
  rows.push_back(
      {"POST", base + "/export", Bind(&Controller::Export), {PermGate({perm + "export"})}});
  rows.push_back(
      {"DELETE", base + "/:ids", Bind(&Controller::Delete), {PermGate({perm + "delete"})}});
  return rows;
}

}  // namespace controller
