/*
 * Serves the display settings of table columns: reading the rows of one table or a single row,
 * renaming a field, restoring its default and moving it. The reads use a service on the shared
 * handle, and the three changes run through InTransaction. Renaming and restoring write a log row
 * after the change succeeded, while a move is not logged. Inputs are bound to request types except
 * for the move, whose JSON object goes to the service as it is.
 */
#include "app/controller/files/field_show_controller.h"

#include <string>

#include "app/controller/answers.h"
#include "app/controller/bind_form.h"
#include "app/dto/files/field_show_struct.h"
#include "app/service/files/field_show_service.h"
#include "app/utils/oper_log_utils.h"
#include "framework/dal/gorm.h"
#include "framework/record/record.h"
#include "framework/response/response.h"

namespace controller {
namespace {

// The service exists only for the length of the transaction, so a body must not keep a reference
// to it.
template <class Body>
common::Status InTransaction(Body&& body) {
  return dal::WithTransaction(*dal::GormDb(), [&](dal::Transaction& tx) {
    service::FieldShowService service(tx);
    return body(service);
  });
}

// The move body is a free object; anything else does not bind.
common::Result<nlohmann::json> BindObject(std::string_view text) {
  // With exceptions off, bad text yields a discarded value, which has to be tested before any
  // other use of the result.
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) {
    // An empty body is told apart from malformed text and gets "EOF", the error Go's JSON decoder
    // gives for empty input.
    if (text.empty()) return common::MakeError("EOF");
    return common::MakeError("invalid character in JSON body");
  }
  // Valid JSON is not enough: "[1]" parses but is refused here, while "{}" passes and is left for
  // the service to judge.
  if (!parsed.is_object()) {
    return common::MakeError("json: cannot unmarshal " + record::JsonKindName(parsed) +
                             " into Go value of type map[string]interface {}");
  }
  return parsed;
}

}  // namespace

void FieldShowController::List(http::Context& ctx) {
  dto::FieldShowListRequest request;
  auto bound = BindFormFields(ctx, request);
  if (!bound.ok()) return Fail(ctx, bound);
  service::FieldShowService service(*dal::GormDb());
  auto rows = service.GetFieldShowList(request.t_name);
  if (!rows.ok()) return Fail(ctx, rows);
  response::Response::NewSuccess().SetData("data", *rows).Json(ctx);
}

void FieldShowController::Detail(http::Context& ctx) {
  int64_t id = 0;
  // An unreadable id is looked up as 0, so the service decides the answer.
  if (!record::ParseInteger(ctx.Param("customId"), id).ok()) id = 0;
  service::FieldShowService service(*dal::GormDb());
  auto row = service.GetCustomFiledById(id);
  if (!row.ok()) return Fail(ctx, row);
  response::Response::NewSuccess().SetData("data", *row).Json(ctx);
}

void FieldShowController::Update(http::Context& ctx) {
  dto::FieldShowStruct request;
  if (!BindJsonOrFail(ctx, request)) return;
  auto stored = InTransaction([&](auto& service) { return service.UpdateCustomFiled(request); });
  if (!stored.ok()) return Fail(ctx, stored);
  // Both names in the log text come from the request body, not from the stored row.
  utils::WriteOperLog(ctx, "字段显示名称[" + request.old_name + "]修改为[" + request.new_name + "]",
                      utils::kBusinessUpdate);
  Succeed(ctx);
}

void FieldShowController::ResotreCustomField(http::Context& ctx) {
  dto::FieldShowStruct request;
  if (!BindJsonOrFail(ctx, request)) return;
  auto stored =
      InTransaction([&](auto& service) { return service.RestoreCustomFieldById(request.id); });
  if (!stored.ok()) return Fail(ctx, stored);
  utils::WriteOperLog(ctx, "恢复自定义项目名称为默认值", utils::kBusinessUpdate);
  Succeed(ctx);
}

void FieldShowController::UpdateFieldIndex(http::Context& ctx) {
  auto body = BindObject(ctx.Body());
  if (!body.ok()) return Fail(ctx, body);
  auto moved = InTransaction([&](auto& service) { return service.UpdateFieldIndex(*body); });
  if (!moved.ok()) return Fail(ctx, moved);
  Succeed(ctx);
}

}  // namespace controller

namespace router {

std::vector<RouteRow> FilesCustomRoutes() {
  using controller::FieldShowController;
  // List is bound to two paths, so a change to it affects both. Detail depends on the name
  // "customId" in its path.
  return {
      {"GET", "/files/custom/list", Bind(&FieldShowController::List)},
      {"GET", "/files/custom/listCustomNoPermission", Bind(&FieldShowController::List)},
      {"GET", "/files/custom/:customId", Bind(&FieldShowController::Detail)},
      {"PUT",
       "/files/custom",
       Bind(&FieldShowController::Update),
       {PermGate({"files:contract:table"})}},
      {"PUT", "/files/custom/resotreCustomField", Bind(&FieldShowController::ResotreCustomField)},
      {"PUT",
       "/files/custom/updateFieldIndex",
       Bind(&FieldShowController::UpdateFieldIndex),
       {PermGate({"files:contract:table"})}},
  };
}

}  // namespace router
