// The route families of the seven flat lookup lists.

#include "app/controller/baseset/flat_list_controller.h"
#include "app/router/route_families.h"
#include "app/service/baseset/flat_lists.h"

namespace router {

// Each use defines one route function and instantiates the controller template for its kind.
#define FLAT_LIST_FAMILY(function, kind) \
  std::vector<RouteRow> function() { return controller::FlatListRoutes<service::kind>(); }

// Function and kind are paired by hand: a wrong pair would still compile and register another
// list's paths under this name.
FLAT_LIST_FAMILY(BasesetStatusRoutes, kStatusList)
FLAT_LIST_FAMILY(BasesetFormRoutes, kFormList)
FLAT_LIST_FAMILY(BasesetPerformanceRoutes, kPerformanceList)
FLAT_LIST_FAMILY(BasesetCurrencytypeRoutes, kCurrencytypeList)
FLAT_LIST_FAMILY(BasesetPaymentRoutes, kPaymentList)
FLAT_LIST_FAMILY(BasesetLiablePartyRoutes, kLiablePartyList)
FLAT_LIST_FAMILY(BasesetSalespersonRoutes, kSalespersonList)

#undef FLAT_LIST_FAMILY

}  // namespace router
