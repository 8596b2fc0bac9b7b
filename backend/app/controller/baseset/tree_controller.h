/*
 * Serves reading, searching, adding, renaming and deleting the nodes of a lookup tree. The kind
 * supplies the service and, through its spec, the paths, the parameter names and the permission.
 * Id 0 stands for the root: it may be a parent but is neither renamed nor deleted. Names have to
 * be unique only under one parent. Reads end in Answer, changes in AnswerChange.
 */
#pragma once
// Handlers and route rows of a lookup tree, written once for the four kinds of
// app/service/baseset/tree_lists.h. The tree route and every write carry the gate of the tree's
// own page; search, picker list and detail need only a sign-in.

#include <string>
#include <vector>

#include "app/controller/answers.h"
#include "app/controller/baseset/lookup_answers.h"
#include "app/router/route_row.h"
#include "app/service/baseset/tree_service.h"
#include "app/utils/oper_log_utils.h"
#include "common/utils/string_utils.h"
#include "framework/http/context.h"
#include "framework/response/response.h"

namespace controller {

template <const auto& kKind>
class TreeController {
 public:
  using Service = service::TreeService<kKind>;
  using Node = typename Service::Node;

  void Tree(http::Context& ctx) const { Answer(ctx, Service(*dal::GormDb()).GetAllList()); }

  // Exists only for kinds whose service can search. TreeRoutes makes the same test before naming
  // it; without that, the other kinds would not compile.
  void Search(http::Context& ctx) const requires Service::kHasSearch {
    Answer(ctx, Service(*dal::GormDb()).SearchByKeyword(ctx.FormValue("keyword").value_or("")));
  }

  void List(http::Context& ctx) const {
    // The filter is sent under the tree's own key; when it is absent the service gets an empty
    // name.
    const std::string name = ctx.FormValue(Service::kNames.key).value_or("");
    Answer(ctx, Service(*dal::GormDb()).GetFlatList(name));
  }

  // A path value that is not a number reads as id 0, the root.
  void Detail(http::Context& ctx) const {
    int64_t id = 0;
    // The route row is built from the same spec field, so path and lookup agree on the parameter
    // name.
    if (!record::ParseInteger(ctx.Param(kSpec.detail_param), id).ok()) id = 0;
    Answer(ctx, Service(*dal::GormDb()).GetNodeById(id));
  }

  void Add(http::Context& ctx) const {
    Node request;
    if (!BindJsonOrFail(ctx, request)) return;
    const std::string& name = request.name;
    Service service(*dal::GormDb());
    auto parent = service.GetNodeById(request.pid);
    if (!parent.ok()) return Fail(ctx, parent);
    // A missing node comes back with id 0, so comparing ids covers both cases: pid 7 without a
    // node gives 0 and is refused, while pid 0 gives the root's 0 and passes.
    if (parent->id != request.pid) return Fail(ctx, "新增失败，父节点不存在");
    auto sibling = service.GetNodeByNameAndPid(name, request.pid);
    if (!sibling.ok()) return Fail(ctx, sibling);
    if (sibling->id > 0)
      return Fail(ctx, "新增" + Label() + " " + name + " 失败，该名称在同一父节点下已存在");
    AnswerChange(ctx, service.CreateNode(name, request.pid), "新增" + Label() + "[" + name + "]",
                 utils::kBusinessInsert);
  }

  void Update(http::Context& ctx) const {
    Node request;
    if (!BindJsonOrFail(ctx, request)) return;
    // Tested before the read, because afterwards id 0 means that the node was not found, which has
    // its own message.
    if (request.id == 0) return Fail(ctx, "根节点不允许修改");
    const std::string& name = request.name;
    Service service(*dal::GormDb());
    auto stored = service.GetNodeById(request.id);
    if (!stored.ok()) return Fail(ctx, stored);
    if (stored->id == 0) return Fail(ctx, "修改失败，节点不存在");
    const std::string old_name = stored->name;
    if (name != old_name) {
      // Looks under the stored parent, not the one in the body: an update renames a node and never
      // passes a new parent on.
      auto sibling = service.GetNodeByNameAndPid(name, stored->pid);
      if (!sibling.ok()) return Fail(ctx, sibling);
      // The node itself does not count as a duplicate. It could be found here if the database
      // compares names without regard to case, as when "abc" becomes "ABC".
      if (sibling->id > 0 && sibling->id != request.id)
        return Fail(ctx, "修改" + Label() + " " + name + " 失败，该名称在同一父节点下已存在！");
    }
    AnswerChange(ctx, service.UpdateNode(request.id, name),
                 RenameLogTitle(Service::kNames.label, old_name, name), utils::kBusinessUpdate);
  }

  // Exactly one id: a list of ids does not parse.
  void Remove(http::Context& ctx) const {
    auto id = utils::ParseInt(ctx.Param(kSpec.remove_param));
    if (!id.ok()) return Fail(ctx, id);
    if (*id == 0) return Fail(ctx, "根节点不允许删除");
    Service service(*dal::GormDb());
    auto stored = service.GetNodeById(*id);
    if (!stored.ok()) return Fail(ctx, stored);
    // The root was refused above, so id 0 can only mean a missing node here. The name read with it
    // is needed for the log title once the node is gone.
    if (stored->id == 0) return Fail(ctx, "删除失败，节点不存在");
    AnswerChange(ctx, service.DeleteNode(*id), "删除" + Label() + "[" + stored->name + "]",
                 utils::kBusinessDelete);
  }

  void ClearAll(http::Context& ctx) const {
    AnswerChange(ctx, Service(*dal::GormDb()).ClearAll(), "清除所有" + Label() + "节点",
                 utils::kBusinessDelete);
  }

 private:
  static constexpr const service::TreeSpec& kSpec = kKind.spec;

  static std::string Label() { return std::string(Service::kNames.label); }

  // The read under "data", or its failure.
  template <class Read>
  static void Answer(http::Context& ctx, const Read& read) {
    if (!read.ok()) return Fail(ctx, read);
    response::Response::NewSuccess().SetData("data", *read).Json(ctx);
  }
};

// The rows of a tree, in registration order.
template <const auto& kKind>
std::vector<router::RouteRow> TreeRoutes() {
  using Controller = TreeController<kKind>;
  using router::Bind;
  const service::TreeSpec& spec = kKind.spec;
  const std::string base = "/baseset/" + std::string(spec.route_key);
  // With an empty add_path, adding is a POST on the base path itself; with "y" it is the base path
  // followed by "/y".
  const std::string add = spec.add_path.empty() ? base : base + "/" + std::string(spec.add_path);
  const router::Gate gate = router::PermGate({std::string(spec.tree_perm)});
  std::vector<router::RouteRow> rows = {{"GET", base + "/tree", Bind(&Controller::Tree), {gate}}};
  // The search row belongs second, and an initializer list cannot leave a row out, so the rows are
  // built in parts: eight with search, seven without.
  if constexpr (Controller::Service::kHasSearch)
    rows.push_back({"GET", base + "/search", Bind(&Controller::Search)});
  std::vector<router::RouteRow> rest = {
      {"GET", base + "/" + std::string(spec.no_permission), Bind(&Controller::List)},
      {"POST", add, Bind(&Controller::Add), {gate}},
      {"GET", base + "/:" + std::string(spec.detail_param), Bind(&Controller::Detail)},
      {"PUT", base, Bind(&Controller::Update), {gate}},
      {"DELETE", base + "/:" + std::string(spec.remove_param), Bind(&Controller::Remove), {gate}},
      {"DELETE", base + "/clearAll/all", Bind(&Controller::ClearAll), {gate}},
  };
  rows.insert(rows.end(), rest.begin(), rest.end());
  return rows;
}

}  // namespace controller
