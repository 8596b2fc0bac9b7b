/*
 * Expands the included family list into one constant array, keeping its order, and lends it out as
 * a span.
 */
#include "app/router/route_families.h"

namespace router {

namespace {

const RouteFamily kFamilies[] = {
#define PUBLIC_ROUTE_FAMILY(family, function) {family, &function, true},
#define ROUTE_FAMILY(family, function) {family, &function, false},
#include "app/router/route_families.inc"
#undef PUBLIC_ROUTE_FAMILY
#undef ROUTE_FAMILY
};

}  // namespace

std::span<const RouteFamily> RouteFamilies() { return kFamilies; }

}  // namespace router
