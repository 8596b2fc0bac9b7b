/*
 * Lists the custom fields, renames one and resets them all. A rename passes three checks before it
 * is stored: the body reads, the field exists, and no other column shows the new title. Both
 * writes end in AnswerChange, which answers the failure or logs the change and answers success.
 */
#include "app/controller/baseset/custom_field_controller.h"

#include <string>

#include "app/controller/answers.h"
#include "app/controller/baseset/lookup_answers.h"
#include "app/dto/baseset/update_custom_field_request.h"
#include "app/service/baseset/custom_field_service.h"
#include "app/utils/oper_log_utils.h"
#include "framework/dal/gorm.h"
#include "framework/record/record.h"
#include "framework/response/response.h"

namespace controller {
namespace {

// One permission covers the page's list and both of its writes.
constexpr const char* kListPerm = "baseset:customField:list";

}  // namespace

void CustomFieldController::List(http::Context& ctx) const {
  auto fields = service::CustomFieldService(*dal::GormDb()).GetAllList();
  if (!fields.ok()) return Fail(ctx, fields);
  response::Response::NewSuccess().SetData("data", *fields).Json(ctx);
}

void CustomFieldController::Update(http::Context& ctx) const {
  dto::UpdateCustomFieldRequest request;
  if (!BindJsonOrFail(ctx, request)) return;
  service::CustomFieldService service(*dal::GormDb());
  auto field = service.GetFieldById(request.id);
  if (!field.ok()) return Fail(ctx, field);
  // A field that does not exist comes back as a record with id 0, not as a failed read.
  if (field->id == 0) return Fail(ctx, "修改失败，字段不存在");
  // The contract import maps titles back to columns: two columns with one title would import
  // into the wrong one.
  if (!request.new_name.empty()) {
    // The field's own column name goes along so that only other columns count. An empty new title
    // skips this test and goes straight to the update.
    auto shown = service.TitleShownByOtherColumn(field->field_name, request.new_name);
    if (!shown.ok()) return Fail(ctx, shown);
    if (*shown) return Fail(ctx, "字段名称已存在");
  }
  // With old_name "A" and new title "B" the log row reads "修改自定义字段[A]现字段名称为[B]".
  AnswerChange(ctx, service.UpdateNewName(request.id, request.new_name),
               "修改自定义字段[" + field->old_name + "]现字段名称为[" + request.new_name + "]",
               utils::kBusinessUpdate);
}

void CustomFieldController::ResetAll(http::Context& ctx) const {
  AnswerChange(ctx, service::CustomFieldService(*dal::GormDb()).ResetAll(), "恢复自定义字段默认值",
               utils::kBusinessUpdate);
}

}  // namespace controller

namespace router {

// Two paths lead to the same list handler: one needs the page's permission, the other has no
// permission gate, so whatever List returns is readable without it.
std::vector<RouteRow> BasesetCustomFieldRoutes() {
  using controller::CustomFieldController;
  return {
      {"GET",
       "/baseset/customField/list",
       Bind(&CustomFieldController::List),
       {PermGate({controller::kListPerm})}},
      {"GET", "/baseset/customField/listCustomFieldNoPermission",
       Bind(&CustomFieldController::List)},
      {"PUT",
       "/baseset/customField",
       Bind(&CustomFieldController::Update),
       {PermGate({controller::kListPerm})}},
      {"PUT",
       "/baseset/customField/resetAll/all",
       Bind(&CustomFieldController::ResetAll),
       {PermGate({controller::kListPerm})}},
  };
}

}  // namespace router
