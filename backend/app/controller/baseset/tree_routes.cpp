// The route families of the four lookup trees.

#include "app/controller/baseset/tree_controller.h"
#include "app/router/route_families.h"
#include "app/service/baseset/tree_lists.h"

namespace router {

// Each use defines one route function that builds the rows of its kind's tree.
#define TREE_FAMILY(function, kind) \
  std::vector<RouteRow> function() { return controller::TreeRoutes<service::kind>(); }

// The pairing of name and kind is not checked by the compiler, as all these functions have the
// same signature.
TREE_FAMILY(BasesetLiableDepartmentRoutes, kLiableDepartmentTree)
TREE_FAMILY(BasesetProjectTypeRoutes, kProjectTypeTree)
TREE_FAMILY(BasesetPartnerCategoryRoutes, kPartnerCategoryTree)
TREE_FAMILY(BasesetContractCategoryRoutes, kContractCategoryTree)

#undef TREE_FAMILY

}  // namespace router
