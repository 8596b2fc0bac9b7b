/*
 * Answers the menu administration requests as JSON. A handler reads its input from the form, the
 * path or a JSON body, passes it to a MenuService made for that request, and turns the result or
 * error into the answer. The writing handlers look before they write: a name already used under
 * the same parent stops a creation or an update, and existing children stop a removal. The route
 * table at the end ties the handlers to paths and permissions.
 */
#include "app/controller/system/menu_controller.h"

#include "app/controller/answers.h"
#include "app/controller/bind_form.h"

#include <string>

#include "app/dto/system/menu_list_request.h"
#include "app/dto/system/menu_save.h"
#include "app/dto/system/menu_save_request.h"
#include "app/security/security.h"
#include "app/service/system/menu_service.h"
#include "framework/dal/gorm.h"
#include "framework/record/record.h"
#include "framework/response/response.h"

namespace controller {
namespace {

// The database handle is dereferenced here, so it must be set up before the first request arrives.
service::MenuService Service() { return service::MenuService(*dal::GormDb()); }

// A path id that is not a decimal integer reads as 0.
int64_t PathId(const http::Context& ctx, std::string_view name) {
  int64_t id = 0;
  // Sets 0 again on failure, so the result does not depend on what a failed parse left in id.
  if (!record::ParseInteger(ctx.Param(name), id).ok()) id = 0;
  return id;
}

}  // namespace

void MenuController::List(http::Context& ctx) {
  dto::MenuListRequest request;
  auto bound = BindFormFields(ctx, request);
  if (!bound.ok()) return Fail(ctx, bound);
  auto menus = Service().GetMenuList(request.menu_name, request.status);
  response::Response::NewSuccess().SetData("data", menus).Json(ctx);
}

void MenuController::Treeselect(http::Context& ctx) {
  auto service = Service();
  response::Response::NewSuccess()
      .SetData("data", service::MenuSeleteToTree(service.MenuSelect(), 0))
      .Json(ctx);
}

// The tree is built exactly as in Treeselect; only checkedKeys depends on the role. A roleId that
// does not parse therefore still gets the full tree, with the keys looked up for role 0.
void MenuController::RoleMenuTreeselect(http::Context& ctx) {
  int64_t role_id = PathId(ctx, "roleId");
  auto service = Service();
  response::Response::NewSuccess()
      .SetData("menus", service::MenuSeleteToTree(service.MenuSelect(), 0))
      .SetData("checkedKeys", service.GetMenuIdsByRoleId(role_id))
      .Json(ctx);
}

void MenuController::Detail(http::Context& ctx) {
  response::Response::NewSuccess()
      .SetData("data", Service().GetMenuByMenuId(PathId(ctx, "menuId")))
      .Json(ctx);
}

void MenuController::Create(http::Context& ctx) {
  dto::CreateMenuRequest request;
  if (!BindJsonOrFail(ctx, request)) return;
  auto service = Service();
  // A menu_id of 0 in the returned record means that no menu has this name under this parent.
  if (service.GetMenuByMenuNameAndParentId(request.menu_name, request.parent_id).menu_id != 0)
    return Fail(ctx, "新增菜单" + request.menu_name + "失败，菜单名称已存在");
  dto::SaveMenu save;
  // Copies just the MenuFields part of the request. The user name is set after the copy, from the
  // sign-in and not from the body.
  static_cast<model::MenuFields&>(save) = request;
  save.create_by = security::GetAuthUserName(ctx);
  if (auto created = service.CreateMenu(save); !created.ok()) return Fail(ctx, created);
  Succeed(ctx);
}

void MenuController::Update(http::Context& ctx) {
  dto::UpdateMenuRequest request;
  if (!BindJsonOrFail(ctx, request)) return;
  auto service = Service();
  auto same_name = service.GetMenuByMenuNameAndParentId(request.menu_name, request.parent_id);
  // A menu may keep its own name: saving menu 7 passes when the match is menu 7 itself, and is
  // refused when the match is menu 9.
  if (same_name.menu_id != 0 && same_name.menu_id != request.menu_id)
    return Fail(ctx, "修改菜单" + request.menu_name + "失败，菜单名称已存在");
  dto::SaveMenu save;
  static_cast<model::MenuFields&>(save) = request;
  save.menu_id = request.menu_id;
  save.update_by = security::GetAuthUserName(ctx);
  if (auto updated = service.UpdateMenu(save); !updated.ok()) return Fail(ctx, updated);
  Succeed(ctx);
}

void MenuController::Remove(http::Context& ctx) {
  int64_t menu_id = PathId(ctx, "menuId");
  auto service = Service();
  // The check has to come before the deletion, since removing a parent first would leave its
  // children pointing at a missing menu.
  if (service.MenuHasChildren(menu_id)) return Fail(ctx, "存在子菜单，不允许删除");
  if (auto deleted = service.DeleteMenu(menu_id); !deleted.ok()) return Fail(ctx, deleted);
  Succeed(ctx);
}

}  // namespace controller

namespace router {

// The two tree routes are gated by role permissions, not menu ones, and Detail asks for the edit
// permission, not the list one.
std::vector<RouteRow> SystemMenuRoutes() {
  using controller::MenuController;
  return {
      {"GET", "/system/menu/list", Bind(&MenuController::List), {PermGate({"system:menu:list"})}},
      {"GET",
       "/system/menu/treeselect",
       Bind(&MenuController::Treeselect),
       {PermGate({"system:role:add"})}},
      {"GET",
       "/system/menu/roleMenuTreeselect/:roleId",
       Bind(&MenuController::RoleMenuTreeselect),
       {PermGate({"system:role:edit"})}},
      {"GET",
       "/system/menu/:menuId",
       Bind(&MenuController::Detail),
       {PermGate({"system:menu:edit"})}},
      {"POST", "/system/menu", Bind(&MenuController::Create), {PermGate({"system:menu:add"})}},
      {"PUT", "/system/menu", Bind(&MenuController::Update), {PermGate({"system:menu:edit"})}},
      {"DELETE",
       "/system/menu/:menuId",
       Bind(&MenuController::Remove),
       {PermGate({"system:menu:remove"})}},
  };
}

}  // namespace router
