#pragma once
// The one controller of the linked contract records, instantiated once per kind
// (app/service/files/linked_record_kind.h), and the route rows of a kind's family:
//
//   GET    /files/<key>/list            page of one contract's records    sign-in
//   GET    /files/<key>/get<No>AutoSet  suggested number (numbered kinds) sign-in
//   GET    /files/<key>/:id             one record                        sign-in
//   POST   /files/<key>/add<Key>        create                            files:<word>:add
//   POST   /files/<key>/update<Key>     update                            files:<word>:edit
//   POST   /files/<key>/export          workbook                          files:<word>:export
//   DELETE /files/<key>/:ids            delete                            files:<word>:delete

#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

template <class Kind>
class LinkedRecordController {
 public:
  void List(http::Context& ctx);
  void GetNumberAutoSet(http::Context& ctx);
  void Detail(http::Context& ctx);
  void Create(http::Context& ctx);
  void Update(http::Context& ctx);
  void Delete(http::Context& ctx);
  void Export(http::Context& ctx);
};

// The rows above for one kind, in that order.
template <class Kind>
std::vector<router::RouteRow> LinkedRecordRoutes();

}  // namespace controller
