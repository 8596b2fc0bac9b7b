#pragma once
// One row of the API route table as data: each area lists its rows, and the route table adds
// them below "/api" in the fixed family order (route_families.inc).
//
//   std::vector<router::RouteRow> router::SystemUserRoutes() {
//     return {
//         {"GET", "/system/user/list", Bind(&UserController::List),
//          {PermGate({"system:user:list"})}},
//         {"GET", "/system/user/", Bind(&UserController::Detail)},
//     };
//   }

#include <initializer_list>
#include <string>
#include <vector>

#include "app/middleware/gates.h"
#include "framework/http/context.h"

namespace router {

// A row's own step, run after the group's steps and right before the handler.
struct Gate {
  http::Handler step;
  // The permission strings of a permission gate (one, or up to three alternatives); empty
  // otherwise.
  std::vector<std::string> perms;
};

struct RouteRow {
  std::string method;  // GET, POST, PUT or DELETE
  std::string path;    // below "/api"; ":name" segments are parameters, a closing "/" counts
  http::Handler handler;
  std::vector<Gate> gates = {};  // none or one
};

// The permission gate of middleware::HasPerm, keeping its strings for the table's listing.
inline Gate PermGate(std::initializer_list<std::string> perms) {
  return Gate{middleware::HasPerm(perms), std::vector<std::string>(perms)};
}

// Any other gate (the login-log and logout-log gates).
inline Gate StepGate(http::Handler step) { return Gate{std::move(step), {}}; }

// A handler that calls a method of a controller type. Controllers hold no fields, so a fresh
// value per request costs nothing and requests never share state through it.
template <class Controller>
http::Handler Bind(void (Controller::*method)(http::Context&)) {
  return [method](http::Context& ctx) {
    Controller controller;
    (controller.*method)(ctx);
  };
}

template <class Controller>
http::Handler Bind(void (Controller::*method)(http::Context&) const) {
  return [method](http::Context& ctx) {
    const Controller controller;
    (controller.*method)(ctx);
  };
}

}  // namespace router
