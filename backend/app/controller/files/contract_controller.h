/*
 * Declares handlers without data members, so a request's state lives in its context and in locals,
 * and the function that returns the rows binding them.
 */
#pragma once
// Handlers of the contract routes below "/files/contract".

#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

class ContractController {
 public:
  void List(http::Context& ctx);
  void GetHtbhAutoSet(http::Context& ctx);
  void Detail(http::Context& ctx);
  void Create(http::Context& ctx);
  void Update(http::Context& ctx);
  void BatchUpdate(http::Context& ctx);
  void Delete(http::Context& ctx);
  void UploadContractAttachment(http::Context& ctx);
  void GetContractAttachments(http::Context& ctx);
  void DeleteContractAttachment(http::Context& ctx);
};

}  // namespace controller

namespace router {
// Also includes the statistics and workbook rows, so those need no separate registration beside
// this call.
std::vector<RouteRow> FilesContractRoutes();
}  // namespace router
