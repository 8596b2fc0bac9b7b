#include "app/router/route_families.h"

namespace router {

namespace {

// A leading element keeps the array valid while no family is listed yet.
const RouteFamily kFamilies[] = {
    {nullptr, nullptr, false},
#define PUBLIC_ROUTE_FAMILY(family, function) {family, &function, true},
#define ROUTE_FAMILY(family, function) {family, &function, false},
#include "app/router/route_families.inc"
#undef PUBLIC_ROUTE_FAMILY
#undef ROUTE_FAMILY
};

}  // namespace

std::span<const RouteFamily> RouteFamilies() {
  return std::span<const RouteFamily>(kFamilies).subspan(1);
}

}  // namespace router
