#pragma once
// The two routes through which the signed-in web client learns who it is ("/getInfo") and what
// it may navigate to ("/getRouters"). They belong to the sign-in family and need only the
// sign-in check.

#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

class AuthInfoController {
 public:
  // "user" (with its enabled roles), "roles" (["admin"] for user 1, else ["common"]) and
  // "permissions".
  void GetInfo(http::Context& ctx);
  // "data": the route tree of the user's menus; [] when there are none.
  void GetRouters(http::Context& ctx);
};

}  // namespace controller

namespace router {
// GET /getInfo and GET /getRouters, registered right after POST /logout.
std::vector<RouteRow> AuthInfoRoutes();
}  // namespace router
