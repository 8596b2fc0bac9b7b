/*
 * Serves paging, adding, renaming, deleting, export and import for a flat list of names. The kind
 * given as template argument supplies the service, the record type, the label for messages and the
 * key for paths and parameters. Handlers bind the request, check it through the service and answer
 * the first failure. Single changes end in AnswerChange; the import writes its own log row because
 * its answer carries a count. FlatListRoutes builds the paths from the same key the handlers use
 * to read their parameters, so the two must stay in step.
 */
#pragma once
// Handlers and route rows of a flat lookup list, written once for the seven kinds of
// app/service/baseset/flat_lists.h. Every write carries the gate of the list's own page; the
// picker list and the export need only a sign-in.

#include <string>
#include <vector>

#include "app/controller/answers.h"
#include "app/controller/baseset/lookup_answers.h"
#include "app/controller/workbook_answer.h"
#include "app/dto/baseset/flat_list_request.h"
#include "app/router/route_row.h"
#include "app/service/baseset/flat_list_import.h"
#include "app/service/baseset/flat_list_service.h"
#include "app/utils/oper_log_utils.h"
#include "common/excel/excel_exporter.h"
#include "common/upload/temp_file.h"
#include "common/utils/string_utils.h"
#include "framework/datetime/datetime.h"
#include "framework/http/context.h"
#include "framework/response/response.h"

namespace controller {

// Has no data members: each handler builds its Service for the one request. The kind is a
// compile-time constant, so each list gets a controller type of its own.
template <const auto& kKind>
class FlatListController {
 public:
  using Service = service::FlatListService<kKind>;
  using Record = typename Service::Record;

  void List(http::Context& ctx) const {
    auto filter = BindFilter(ctx);
    if (!filter.ok()) return Fail(ctx, filter);
    // The second argument asks for one page rather than all matching rows; Export works it out
    // from the selections.
    auto page = Service(*dal::GormDb()).GetList(*filter, true);
    if (!page.ok()) return Fail(ctx, page);
    response::Response::NewSuccess().SetPageData(page->rows, page->total).Json(ctx);
  }

  void Add(http::Context& ctx) const {
    Record request;
    if (!BindJsonOrFail(ctx, request)) return;
    const std::string& name = request.name;
    Service service(*dal::GormDb());
    auto found = service.GetByName(name);
    if (!found.ok()) return Fail(ctx, found);
    // A free name comes back as an entry with id 0, so a positive id means the name is taken.
    if (found->id > 0) return Fail(ctx, AddRefusal(name));
    AnswerChange(ctx, service.Create(name), "新增" + Label() + "[" + name + "]",
                 utils::kBusinessInsert);
  }

  // A path value that is not a number reads as id 0, the empty entry.
  void Detail(http::Context& ctx) const {
    int64_t id = 0;
    // The parameter name must match the route row: for a key "x" the row has "/:xId" and this
    // reads "xId".
    if (!record::ParseInteger(ctx.Param(Key() + "Id"), id).ok()) id = 0;
    auto found = Service(*dal::GormDb()).GetById(id);
    if (!found.ok()) return Fail(ctx, found);
    response::Response::NewSuccess().SetData("data", *found).Json(ctx);
  }

  void Update(http::Context& ctx) const {
    Record request;
    if (!BindJsonOrFail(ctx, request)) return;
    const std::string& name = request.name;
    Service service(*dal::GormDb());
    auto current = service.GetById(request.id);
    if (!current.ok()) return Fail(ctx, current);
    const std::string old_name = current->name;
    // Only a changed name is looked up. An unchanged one would find the entry itself and be
    // refused as a duplicate.
    if (name != old_name) {
      auto other = service.GetByName(name);
      if (!other.ok()) return Fail(ctx, other);
      if (other->id > 0) return Fail(ctx, RenameRefusal(name));
    }
    AnswerChange(ctx, service.Update(request.id, name),
                 RenameLogTitle(Service::kNames.label, old_name, name), utils::kBusinessUpdate);
  }

  void Remove(http::Context& ctx) const {
    auto ids = utils::StringToIntSlice(ctx.Param(Key() + "Ids"), ",");
    if (!ids.ok()) return Fail(ctx, ids);
    Service service(*dal::GormDb());
    std::string names;
    // Names are collected before the delete, while the rows can still be read. Ids without an
    // entry are left out of the log title but still go to Delete. With 3 named A, 4 missing and 5
    // named B the title ends in "[A], [B]".
    for (int64_t id : *ids) {
      auto found = service.GetById(id);
      if (!found.ok()) return Fail(ctx, found);
      if (found->id == 0) continue;
      names += (names.empty() ? "[" : ", [") + found->name + "]";
    }
    AnswerChange(ctx, service.Delete(*ids), "删除" + Label() + names, utils::kBusinessDelete);
  }

  // "all" exports every matching row; otherwise the list's page or the chosen ids.
  void Export(http::Context& ctx) const {
    auto filter = BindFilter(ctx);
    if (!filter.ok()) return Fail(ctx, filter);
    auto page = Service(*dal::GormDb()).GetList(*filter, filter->selections != "all");
    if (!page.ok()) return Fail(ctx, page);
    SendRecordWorkbook(ctx, Key(), page->rows);
  }

  // All rows or none: any row error stores nothing.
  void ImportData(http::Context& ctx) const {
    auto stored = upload::StoreFormFile(ctx, "file");
    if (!stored.ok()) return Fail(ctx, utils::HtmlEscape(stored.error()));
    Service service(*dal::GormDb());
    // The reader is given a lookup into this list, so names can be checked against the stored ones
    // before anything is written.
    auto names = service::ReadFlatListImport(stored->path(), Service::kNames.label,
                                             [&](const std::string& name) -> common::Result<bool> {
                                               auto found = service.GetByName(name);
                                               // A failed lookup goes back as an error; given as
                                               // false it would make an outage look like a free
                                               // name.
                                               if (!found.ok()) return std::move(found).TakeError();
                                               return found->id > 0;
                                             });
    if (!names.ok()) return Fail(ctx, names);
    auto count = service.BatchCreate(*names);
    if (!count.ok()) return Fail(ctx, "导入失败：" + utils::HtmlEscape(count.error()));
    const std::string n = std::to_string(*count);
    // Written only once BatchCreate has succeeded, with the count it returned.
    utils::WriteOperLog(ctx, "批量导入" + Label() + "，共 " + n + " 条", utils::kBusinessImport);
    response::Response::NewSuccess().SetMsg("导入成功，共 " + n + " 条数据").Json(ctx);
  }

 private:
  static constexpr const service::FlatListSpec& kSpec = kKind.spec;

  static std::string Label() { return std::string(Service::kNames.label); }

  static std::string Key() { return std::string(Service::kNames.key); }

  static std::string AddRefusal(const std::string& name) {
    // An empty leading text selects the general message, and add_refused_after is then not used.
    // Otherwise the name is set between the two: "P" and "S" around "A" give "PAS".
    if (kSpec.add_refused_before.empty())
      return "新增" + Label() + " " + name + " 失败，该名称已经存在";
    return std::string(kSpec.add_refused_before) + name + std::string(kSpec.add_refused_after);
  }

  static std::string RenameRefusal(const std::string& name) {
    // Tested apart from the text for adding, so a kind may have its own wording for one and the
    // general one for the other.
    if (kSpec.rename_refused_before.empty())
      return "修改" + Label() + " " + name + " 失败，该名称已存在！";
    return std::string(kSpec.rename_refused_before) + name +
           std::string(kSpec.rename_refused_after);
  }

  // Shared by List and Export, so both filter by the same parameters.
  static common::Result<service::FlatListFilter> BindFilter(const http::Context& ctx) {
    auto value = [&](const std::string& key) { return ctx.FormValue(key); };
    dto::FlatListRequest request;
    RETURN_IF_ERROR(record::FromForm(value, request));
    service::FlatListFilter filter;
    filter.page = request;
    filter.selections = request.selections;
    // The name filter is sent under the list's own key: for a key "x", "x=abc" filters by "abc".
    // When it is absent the filter is empty.
    filter.name = value(Key()).value_or("");
    // For kinds without this column a sent value is ignored and the filter keeps its default.
    if constexpr (Service::kHasPyjm) filter.pyjm = request.pyjm;
    return filter;
  }
};

// The eight rows of a flat list, in registration order.
template <const auto& kKind>
std::vector<router::RouteRow> FlatListRoutes() {
  using Controller = FlatListController<kKind>;
  using router::Bind;
  const service::FlatListSpec& spec = kKind.spec;
  const std::string key(Controller::Service::kNames.key);
  const std::string base = "/baseset/" + key;
  // For a key "x" the permission is "baseset:x:list" and the paths start with "/baseset/x". The
  // same gate serves the list and the writes; the detail row goes without it, like the picker and
  // the export.
  const router::Gate gate = router::PermGate({"baseset:" + key + ":list"});
  return {
      {"GET", base + "/list", Bind(&Controller::List), {gate}},
      {"GET", base + "/" + std::string(spec.no_permission), Bind(&Controller::List)},
      {"POST", base + "/" + std::string(spec.add_path), Bind(&Controller::Add), {gate}},
      {"GET", base + "/:" + key + "Id", Bind(&Controller::Detail)},
      {"PUT", base, Bind(&Controller::Update), {gate}},
      {"DELETE", base + "/:" + key + "Ids", Bind(&Controller::Remove), {gate}},
      {"POST", base + "/export", Bind(&Controller::Export)},
      {"POST", base + "/importData", Bind(&Controller::ImportData), {gate}},
  };
}

}  // namespace controller
