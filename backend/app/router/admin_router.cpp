/*
 * Turns the table of route families into registered routes of one group, and can also list that
 * table as plain data. Registration is a single pass over the families while the group's list of
 * steps grows: CORS first, then the sign-in check just before the first non-public family. The
 * order of the families therefore decides which routes demand sign-in.
 */
#include "app/router/admin_router.h"

#include "app/middleware/cors.h"
#include "app/middleware/gates.h"
#include "app/router/route_families.h"

namespace router {

namespace {

bool IsTableMethod(const std::string& method) {
  return method == "GET" || method == "POST" || method == "PUT" || method == "DELETE";
}

// Method and handler are checked before the group sees the row, so a bad entry is reported with
// its family, method and path.
common::Status AddRow(http::RouteGroup& group, const RouteFamily& family, const RouteRow& row) {
  std::string what = std::string(family.name) + ": " + row.method + " " + row.path;
  if (!IsTableMethod(row.method)) return common::MakeError("路由方法无效: " + what);
  if (!row.handler) return common::MakeError("路由缺少处理函数: " + what);
  http::HandlerChain gates;
  for (const Gate& gate : row.gates) gates.push_back(gate.step);
  auto added = group.Handle(row.method, row.path, gates, row.handler);
  if (!added.ok()) return common::MakeError(added.error() + " (" + family.name + ")");
  return common::Ok();
}

}  // namespace

common::Status RegisterAdminGroupApi(http::RouteGroup& group) {
  group.Use(middleware::Cors());
  group.SetHeadRule(middleware::PublicHeadRule());
  bool signed_in = false;
  for (const RouteFamily& family : RouteFamilies()) {
    // Steps are only ever appended, so a public family placed here would inherit the sign-in
    // check; registration ends with an error instead.
    if (family.is_public && signed_in)
      return common::MakeError(std::string("公开路由须排在登录检查之前: ") + family.name);
    if (!family.is_public && !signed_in) {
      group.Use(middleware::AuthMiddleware());
      group.SetHeadRule(middleware::SignedInHeadRule());
      signed_in = true;
    }
    for (const RouteRow& row : family.rows()) RETURN_IF_ERROR(AddRow(group, family, row));
  }
  // With public families alone the loop never adds the check; adding it here means the group ends
  // up with it either way.
  if (!signed_in) group.Use(middleware::AuthMiddleware());
  return common::Ok();
}

std::vector<RouteInfo> ListRoutes() {
  std::vector<RouteInfo> routes;
  for (const RouteFamily& family : RouteFamilies()) {
    for (const RouteRow& row : family.rows()) {
      RouteInfo info{family.name, row.method, row.path, {}, !family.is_public};
      for (const Gate& gate : row.gates)
        info.perms.insert(info.perms.end(), gate.perms.begin(), gate.perms.end());
      routes.push_back(std::move(info));
    }
  }
  return routes;
}

}  // namespace router
