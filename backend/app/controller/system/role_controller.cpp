/*
 * Manages roles, their menus and status, and the users linked to them. A changing handler binds
 * its input, checks it against stored roles and the caller's own rights, calls RoleService, and
 * writes an operation-log row only once the service has succeeded. Two guards recur: callers may
 * not delete or disable a role they hold themselves, and only the super user may link users to the
 * super user's role or unlink them. Both withdrawal handlers meet in CancelUsers, and both user
 * lists in UserList.
 */
#include "app/controller/system/role_controller.h"

#include "app/controller/answers.h"
#include "app/controller/bind_form.h"
#include "app/controller/workbook_answer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/dto/system/role_auth_user_request.h"
#include "app/dto/system/role_list_request.h"
#include "app/dto/system/role_save_request.h"
#include "app/model/system/sys_user.h"
#include "app/security/security.h"
#include "app/service/system/role_service.h"
#include "app/service/system/user_lookup.h"
#include "app/service/system/user_service.h"
#include "app/utils/oper_log_utils.h"
#include "common/excel/excel_exporter.h"
#include "common/utils/string_utils.h"
#include "framework/dal/gorm.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"
#include "framework/response/response.h"

namespace controller {
namespace {

constexpr std::string_view kRoleMissing = "角色不存在";
constexpr std::string_view kSuperRoleUsers = "只有超级管理员可以调整超级管理员角色的用户";

// A new service object is made on each call, so handlers that need several lookups keep one in a
// local variable.
service::RoleService Service() { return service::RoleService(*dal::GormDb()); }

// The caller's roles decide the two own-role rules; user 1 is never held back by them.
bool CallerHoldsRole(int64_t caller_id, int64_t role_id) {
  // Returns before the query, so the super user's role links are not even read.
  if (caller_id == model::kSuperUserId) return false;
  std::vector<int64_t> held = service::GetRoleIdsByUserId(*dal::GormDb(), caller_id);
  return std::find(held.begin(), held.end(), role_id) != held.end();
}

// Linking users to the super user's role, or unlinking them, would hand out or take away every
// permission; only user 1 may do that.
bool RefusesSuperRoleUsers(const http::Context& ctx, int64_t role_id) {
  // Needs both conditions: other roles pass for any caller here, and the super user passes for any
  // role.
  return role_id == service::kSuperRoleId && security::GetAuthUserId(ctx) != model::kSuperUserId;
}

// Wording for the log only. An unknown value is kept visible: "2" gives "未知状态(2)".
std::string StatusText(const std::string& status) {
  if (status == "0") return "启用";
  if (status == "1") return "停用";
  return "未知状态(" + status + ")";
}

// The separator goes before every item but the first, so one name stands alone and an empty list
// gives an empty string.
std::string Join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? std::string(separator) : "") + items[i];
  return out;
}

// The decimal digits of a JSON string, as the one-user withdrawal sends its role id.
common::Result<int64_t> QuotedInteger(const std::string& text) {
  int64_t value = 0;
  if (!record::ParseInteger(text, value).ok()) {
    return common::MakeError("参数 roleId 应为写成文本的整数，收到的是文本 " +
                             record::QuoteReceived(text));
  }
  return value;
}

// The role's own fields as the creation and the update write them.
dto::SaveRole SaveOf(const dto::CreateRoleRequest& request) {
  dto::SaveRole save;
  // The assignment through the base type copies only the RoleFields part. Callers must add what
  // else the write needs: Create sets create_by, while Update sets role_id and update_by.
  static_cast<model::RoleFields&>(save) = request;
  return save;
}

// Serves both sides of the assignment page: allocated is true for the list of users linked to the
// role and false for the list of those who are not.
void UserList(http::Context& ctx, bool allocated) {
  dto::RoleAuthUserAllocatedListRequest request;
  if (auto bound = BindFormFields(ctx, request); !bound.ok()) return Fail(ctx, bound);
  auto page = service::GetUserListByRoleId(*dal::GormDb(), request, request.role_id,
                                           request.user_name, request.phonenumber, allocated);
  response::Response::NewSuccess().SetPageData(page.rows, page.total).Json(ctx);
}

// Withdraws the role from the listed users after the shared checks, then logs.
void CancelUsers(http::Context& ctx, int64_t role_id, const std::vector<int64_t>& user_ids) {
  auto service = Service();
  auto role = service.GetRoleByRoleId(role_id);
  // A role_id of 0 marks a role that was not found. This comes before the super-role check, so an
  // unknown id is answered as missing.
  if (role.role_id == 0) return Fail(ctx, std::string(kRoleMissing));
  if (RefusesSuperRoleUsers(ctx, role.role_id)) return Fail(ctx, std::string(kSuperRoleUsers));
  if (auto deleted = service.AuthUserDelete(role.role_id, user_ids); !deleted.ok())
    return Fail(ctx, deleted);
  // Uses the stored role name, because neither withdrawal request carries one to this point.
  utils::WriteOperLog(ctx, "给角色[" + role.role_name + "]取消授权", utils::kBusinessGrant);
  Succeed(ctx);
}

}  // namespace

void RoleController::List(http::Context& ctx) {
  dto::RoleListRequest request;
  if (auto bound = BindFormFields(ctx, request); !bound.ok()) return Fail(ctx, bound);
  auto page = Service().GetRoleList(true, request);
  response::Response::NewSuccess().SetPageData(page.rows, page.total).Json(ctx);
}

void RoleController::Detail(http::Context& ctx) {
  int64_t role_id = 0;
  // A roleId that is not an integer is looked up as 0, with no parse error sent to the client.
  if (!record::ParseInteger(ctx.Param("roleId"), role_id).ok()) role_id = 0;
  response::Response::NewSuccess().SetData("data", Service().GetRoleByRoleId(role_id)).Json(ctx);
}

void RoleController::RoleAuthUserAllocatedList(http::Context& ctx) { UserList(ctx, true); }

void RoleController::RoleAuthUserUnallocatedList(http::Context& ctx) { UserList(ctx, false); }

void RoleController::Create(http::Context& ctx) {
  dto::CreateRoleRequest request;
  if (!BindJsonOrFail(ctx, request)) return;
  auto service = Service();
  // An id above 0 means that another role already has this name; a lookup without a match leaves
  // it at 0.
  if (service.GetRoleByRoleName(request.role_name).role_id > 0)
    return Fail(ctx, "新增角色" + request.role_name + "失败，该角色名称已经存在！");
  dto::SaveRole save = SaveOf(request);
  save.create_by = security::GetAuthUserName(ctx);
  // A body without menu_ids creates the role with an empty menu list. Update passes the optional
  // on unchanged instead, so the service can tell a missing list from an empty one.
  if (auto created = service.CreateRole(save, request.menu_ids.value_or(std::vector<int64_t>{}));
      !created.ok())
    return Fail(ctx, created);
  utils::WriteOperLog(ctx, "新增角色[" + request.role_name + "]", utils::kBusinessInsert);
  Succeed(ctx);
}

void RoleController::Update(http::Context& ctx) {
  dto::UpdateRoleRequest request;
  if (!BindJsonOrFail(ctx, request)) return;
  auto service = Service();
  auto same_name = service.GetRoleByRoleName(request.role_name);
  // The role's own record does not count as a clash: role 4 may be saved under its present name,
  // but not under the name of role 6.
  if (same_name.role_id > 0 && same_name.role_id != request.role_id)
    return Fail(ctx, "修改成角色 " + request.role_name + " 失败，该角色名已经存在！");
  dto::SaveRole save = SaveOf(request);
  save.role_id = request.role_id;
  save.update_by = security::GetAuthUserName(ctx);
  if (auto updated = service.UpdateRole(save, request.menu_ids); !updated.ok())
    return Fail(ctx, updated);
  utils::WriteOperLog(ctx, "角色修改[" + request.role_name + "]", utils::kBusinessUpdate);
  Succeed(ctx);
}

void RoleController::Remove(http::Context& ctx) {
  auto ids = utils::StringToIntSlice(ctx.Param("roleIds"), ",");
  if (!ids.ok()) return Fail(ctx, ids);
  auto service = Service();
  const int64_t caller_id = security::GetAuthUserId(ctx);
  // The whole list is checked before anything is deleted. If the caller holds role 2 and the path
  // is "3,2", role 3 passes, role 2 is refused, and neither is removed.
  for (int64_t id : *ids) {
    if (CallerHoldsRole(caller_id, id)) {
      return Fail(ctx, "不能删除当前登录操作员所属的角色【" +
                           service.GetRoleByRoleId(id).role_name +
                           "】，否则该操作员将失去全部菜单权限！");
    }
  }
  // The names are read while the roles can still be looked up; after the deletion the log text
  // would have nothing to draw on.
  std::vector<std::string> names = service.GetRoleNames(*ids);
  if (auto deleted = service.DeleteRole(*ids); !deleted.ok()) return Fail(ctx, deleted);
  utils::WriteOperLog(ctx, "删除角色[" + Join(names, ", ") + "]", utils::kBusinessDelete);
  Succeed(ctx);
}

void RoleController::ChangeStatus(http::Context& ctx) {
  dto::UpdateRoleRequest request;
  if (!BindJsonOrFail(ctx, request)) return;
  auto service = Service();
  auto role = service.GetRoleByRoleId(request.role_id);
  if (role.role_id == 0) return Fail(ctx, std::string(kRoleMissing));
  // Anything other than "0" counts as disabling here, so an unknown status is also refused for a
  // role the caller holds. Enabling needs no such check, since it takes no permissions away.
  if (request.status != "0" && CallerHoldsRole(security::GetAuthUserId(ctx), role.role_id)) {
    return Fail(ctx, "不能停用当前登录操作员所属的角色【" + role.role_name +
                         "】，否则该操作员将失去全部菜单权限！");
  }
  dto::SaveRole save;
  // Tells the service to write the status alone. This object leaves the name and the other role
  // fields at their defaults, and a full update would write those over the stored values.
  save.status_only = true;
  save.role_id = role.role_id;
  save.status = request.status;
  save.update_by = security::GetAuthUserName(ctx);
  // No menu list goes with a status change, which nullopt expresses; an empty list would be a list
  // with no menus in it.
  if (auto updated = service.UpdateRole(save, std::nullopt); !updated.ok())
    return Fail(ctx, updated);
  utils::WriteOperLog(ctx,
                      "设置角色[" + role.role_name + "]的角色状态为：" + StatusText(request.status),
                      utils::kBusinessUpdate);
  Succeed(ctx);
}

void RoleController::Export(http::Context& ctx) {
  dto::RoleListRequest request;
  if (auto bound = BindFormFields(ctx, request); !bound.ok()) return Fail(ctx, bound);
  // The flag is true without selections, as in List, and false when the client picked certain
  // roles.
  auto page = Service().GetRoleList(request.selections.empty(), request);
  std::vector<dto::RoleExportResponse> rows;
  rows.reserve(page.rows.size());
  for (const auto& row : page.rows) rows.push_back(service::ToRoleExportRow(row));

  SendRecordWorkbook(ctx, "role", rows);
}

void RoleController::RoleAuthUserSelectAll(http::Context& ctx) {
  dto::RoleAuthUserSelectAllRequest request;
  if (auto bound = BindFormFields(ctx, request); !bound.ok()) return Fail(ctx, bound);
  // Unlike a JSON array, the form sends the user ids as one text such as "7,9". It is parsed
  // before the role is read, so a malformed list fails without a database call in this handler.
  auto user_ids = utils::StringToIntSlice(request.user_ids, ",");
  if (!user_ids.ok()) return Fail(ctx, user_ids);
  auto service = Service();
  auto role = service.GetRoleByRoleId(request.role_id);
  if (role.role_id == 0) return Fail(ctx, std::string(kRoleMissing));
  // The same order as in CancelUsers: the role must exist, then the caller must be allowed to
  // change its users, and only then are links written.
  if (RefusesSuperRoleUsers(ctx, role.role_id)) return Fail(ctx, std::string(kSuperRoleUsers));
  if (auto granted = service.AuthUserSelectAll(role.role_id, *user_ids); !granted.ok())
    return Fail(ctx, granted);
  utils::WriteOperLog(ctx, "给角色[" + role.role_name + "]分配用户", utils::kBusinessGrant);
  Succeed(ctx);
}

void RoleController::RoleAuthUserCancel(http::Context& ctx) {
  dto::RoleAuthUserCancelRequest request;
  if (!BindJsonOrFail(ctx, request)) return;
  // This request carries the role id as JSON text, so it has to be converted here;
  // RoleAuthUserCancelAll gets a number from its form binding.
  auto role_id = QuotedInteger(request.role_id);
  if (!role_id.ok()) return Fail(ctx, role_id);
  // The braces make a list holding this one user id, so a single withdrawal runs through the same
  // checks and logging as a bulk one.
  CancelUsers(ctx, *role_id, {request.user_id});
}

void RoleController::RoleAuthUserCancelAll(http::Context& ctx) {
  dto::RoleAuthUserCancelAllRequest request;
  if (auto bound = BindFormFields(ctx, request); !bound.ok()) return Fail(ctx, bound);
  auto user_ids = utils::StringToIntSlice(request.user_ids, ",");
  if (!user_ids.ok()) return Fail(ctx, user_ids);
  CancelUsers(ctx, request.role_id, *user_ids);
}

}  // namespace controller

namespace router {

// The five authUser routes share the permission "system:role:user", separate from editing a role.
// Detail, Update and ChangeStatus share "system:role:edit". A new handler is reachable only once
// it has a row here.
std::vector<RouteRow> SystemRoleRoutes() {
  using controller::RoleController;
  return {
      {"GET", "/system/role/list", Bind(&RoleController::List), {PermGate({"system:role:list"})}},
      {"GET",
       "/system/role/:roleId",
       Bind(&RoleController::Detail),
       {PermGate({"system:role:edit"})}},
      {"GET",
       "/system/role/authUser/allocatedList",
       Bind(&RoleController::RoleAuthUserAllocatedList),
       {PermGate({"system:role:user"})}},
      {"GET",
       "/system/role/authUser/unallocatedList",
       Bind(&RoleController::RoleAuthUserUnallocatedList),
       {PermGate({"system:role:user"})}},
      {"POST", "/system/role", Bind(&RoleController::Create), {PermGate({"system:role:add"})}},
      {"PUT", "/system/role", Bind(&RoleController::Update), {PermGate({"system:role:edit"})}},
      {"DELETE",
       "/system/role/:roleIds",
       Bind(&RoleController::Remove),
       {PermGate({"system:role:remove"})}},
      {"PUT",
       "/system/role/changeStatus",
       Bind(&RoleController::ChangeStatus),
       {PermGate({"system:role:edit"})}},
      {"POST",
       "/system/role/export",
       Bind(&RoleController::Export),
       {PermGate({"system:role:export"})}},
      {"PUT",
       "/system/role/authUser/selectAll",
       Bind(&RoleController::RoleAuthUserSelectAll),
       {PermGate({"system:role:user"})}},
      {"PUT",
       "/system/role/authUser/cancel",
       Bind(&RoleController::RoleAuthUserCancel),
       {PermGate({"system:role:user"})}},
      {"PUT",
       "/system/role/authUser/cancelAll",
       Bind(&RoleController::RoleAuthUserCancelAll),
       {PermGate({"system:role:user"})}},
  };
}

}  // namespace router
