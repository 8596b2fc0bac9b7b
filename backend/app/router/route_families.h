#pragma once
// The families of the route table, in registration order (route_families.inc).

#include <span>
#include <vector>

#include "app/router/route_row.h"

namespace router {

#define PUBLIC_ROUTE_FAMILY(family, function) std::vector<RouteRow> function();
#define ROUTE_FAMILY(family, function) std::vector<RouteRow> function();
#include "app/router/route_families.inc"
#undef PUBLIC_ROUTE_FAMILY
#undef ROUTE_FAMILY

struct RouteFamily {
  const char* name;
  std::vector<RouteRow> (*rows)();
  // Added before the sign-in check joins the group's steps.
  bool is_public;
};

std::span<const RouteFamily> RouteFamilies();

}  // namespace router
