#pragma once
// Handlers of the contract workbook below "/files/contract": the export of the list or of the
// import template, and the import.

#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

class ContractWorkbookController {
 public:
  void Export(http::Context& ctx);
  void ImportData(http::Context& ctx);
};

}  // namespace controller

namespace router {
// Appended to the "/files/contract" family's rows.
std::vector<RouteRow> FilesContractWorkbookRoutes();
}  // namespace router
