/*
 * Keeps one tree of path segments per method. Adding a route walks its pattern down from the root,
 * creating nodes where needed, and stores the chain where the pattern ends; a look-up walks the
 * same tree and backtracks. The result points into the tree, so it must not outlive the router.
 * Nothing here locks, so adding must not overlap with look-ups on other threads.
 */
#include "framework/http/router.h"

#include <boost/container/small_vector.hpp>

namespace http {

struct Router::Target {
  HandlerChain chain;
  bool quick = false;
  HeadRule head;
};

// A position between segments. target is set when a pattern ends here; rest is set when a "*name"
// follows here, which needs no child because it takes all that remains. Patterns with a parameter
// here share the one param child, hence the single param_name.
struct Router::Node {
  std::map<std::string, std::unique_ptr<Node>, std::less<>> fixed;
  std::unique_ptr<Node> param;
  std::string param_name;
  std::optional<Target> rest;
  std::string rest_name;
  std::optional<Target> target;
};

namespace {

// Paths have few segments: they stay on the stack.
using Segments = boost::container::small_vector<std::string_view, 8>;

// "/a/b/" gives "a", "b" and "". Paths that do not begin with "/" have no segments at all
// (false).
bool SplitPath(std::string_view path, Segments& segments) {
  if (path.empty() || path.front() != '/') return false;
  size_t start = 1;
  while (true) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) {
      // start is at most path.size(), so substr can't throw: "/" gives one empty segment.
      segments.push_back(path.substr(start));
      return true;
    }
    segments.push_back(path.substr(start, end - start));
    start = end + 1;
  }
}

// With segments "a", "b", "c" and from 1 this gives "/b/c".
std::string JoinRest(const Segments& segments, size_t from) {
  std::string rest;
  for (size_t i = from; i < segments.size(); ++i) {
    rest += '/';
    rest += segments[i];
  }
  return rest;
}

}  // namespace

Router::Router() = default;
Router::~Router() = default;

common::Status Router::Add(std::string_view method, std::string_view pattern, HandlerChain chain,
                           HeadRule head) {
  return Add(method, pattern, std::move(chain), false, std::move(head));
}

common::Status Router::AddQuick(std::string_view method, std::string_view pattern,
                                HandlerChain chain) {
  return Add(method, pattern, std::move(chain), true, {});
}

common::Status Router::Add(std::string_view method, std::string_view pattern, HandlerChain chain,
                           bool quick, HeadRule head) {
  std::string what = std::string(method) + " " + std::string(pattern);
  Segments split;
  if (!SplitPath(pattern, split) || method.empty())
    return common::MakeError("路由格式错误: " + what);
  const Segments* segments = &split;

  auto& root = trees_[std::string(method)];
  if (!root) root = std::make_unique<Node>();
  Node* node = root.get();
  for (size_t i = 0; i < segments->size(); ++i) {
    std::string_view segment = (*segments)[i];
    if (!segment.empty() && segment.front() == '*') {
      std::string_view name = segment.substr(1);
      if (name.empty() || i + 1 != segments->size())
        return common::MakeError("路由格式错误: " + what);
      if (node->rest) return common::MakeError("路由重复: " + what);
      node->rest = Target{std::move(chain), quick, std::move(head)};
      node->rest_name = std::string(name);
      // Recorded only once the route is stored, so refused routes don't appear in routes().
      routes_.push_back({std::string(method), std::string(pattern)});
      return common::Ok();
    }
    if (!segment.empty() && segment.front() == ':') {
      std::string_view name = segment.substr(1);
      if (name.empty()) return common::MakeError("路由格式错误: " + what);
      if (!node->param) {
        node->param = std::make_unique<Node>();
        node->param_name = std::string(name);
      } else if (node->param_name != name) {
        return common::MakeError("路由参数名冲突: " + what + " 与 :" + node->param_name);
      }
      node = node->param.get();
      continue;
    }
    auto it = node->fixed.find(segment);
    if (it == node->fixed.end())
      it = node->fixed.emplace(std::string(segment), std::make_unique<Node>()).first;
    node = it->second.get();
  }
  if (node->target) return common::MakeError("路由重复: " + what);
  node->target = Target{std::move(chain), quick, std::move(head)};
  routes_.push_back({std::string(method), std::string(pattern)});
  return common::Ok();
}

namespace {

// Router's Node and Target are private, so this free function deduces the node type and takes its
// result type from target. On nullptr params is left as it was found.
template <class NodeT>
auto MatchFrom(const NodeT& node, const Segments& segments, size_t index,
               std::vector<std::pair<std::string, std::string>>& params)
    -> decltype(&*node.target) {
  if (index == segments.size()) return node.target ? &*node.target : nullptr;
  std::string_view segment = segments[index];
  if (auto it = node.fixed.find(segment); it != node.fixed.end()) {
    if (auto* target = MatchFrom(*it->second, segments, index + 1, params)) return target;
  }
  if (node.param && !segment.empty()) {
    params.emplace_back(node.param_name, std::string(segment));
    if (auto* target = MatchFrom(*node.param, segments, index + 1, params)) return target;
    params.pop_back();
  }
  if (node.rest) {
    params.emplace_back(node.rest_name, JoinRest(segments, index));
    return &*node.rest;
  }
  return nullptr;
}

}  // namespace

std::optional<Router::Match> Router::Find(std::string_view method, std::string_view path) const {
  // Methods match by exact text, so HEAD doesn't fall back to a GET route.
  auto tree = trees_.find(method);
  if (tree == trees_.end()) return std::nullopt;
  Segments segments;
  if (!SplitPath(path, segments)) return std::nullopt;
  Match match;
  const Target* target = MatchFrom(*tree->second, segments, 0, match.params);
  if (!target) return std::nullopt;
  match.chain = &target->chain;
  match.quick = target->quick;
  match.head = &target->head;
  return match;
}

}  // namespace http
