#pragma once
// The rows of the "/api" group: the sign-in rows and every family of route_families.inc.

#include <string>
#include <vector>

#include "framework/http/engine.h"
#include "platform/result.h"

namespace router {

// Appends the CORS step to the group's steps, adds the public rows (GET /captchaImage,
// POST /login), appends the sign-in check, then adds every other family in order. Rows capture
// the group's steps at the moment they are added. Stops at the first row the router refuses.
common::Status RegisterAdminGroupApi(http::RouteGroup& group);

// One row of the table as registered, for checks of the table itself.
struct RouteInfo {
  std::string family;
  std::string method;
  std::string path;                // below "/api"
  std::vector<std::string> perms;  // of its permission gate; empty when it has none
  bool needs_sign_in = true;
};

// Every row in registration order.
std::vector<RouteInfo> ListRoutes();

}  // namespace router
