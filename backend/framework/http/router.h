#pragma once
// Exact request routing by method and decoded path.
//
// A pattern is a path of "/"-separated segments. A segment ":name" matches exactly one non-empty
// segment and hands it to the handler as parameter "name"; a last segment "*name" matches the
// whole rest of the path (one segment or more, the value keeps its leading "/"). Every other
// segment, the empty one included, matches only itself, letter case included, so "/a/" and "/a"
// are different routes. At each place a fixed segment is tried first, then a parameter, then a
// rest match, and a dead end falls back to the next kind: with "/x/:id" and "/x/clear/all",
// "/x/clear" reaches ":id". There are no redirects and no method-not-allowed answer.
//
//   Router router;
//   RETURN_IF_ERROR(router.Add("GET", "/files/contract/:id", chain));
//   if (auto match = router.Find("GET", "/files/contract/7")) ...

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/http/context.h"
#include "platform/result.h"

namespace http {

// What a route asks of a request's head, judged before the body is read.
struct HeadRule {
  // Largest body the route takes, 413 beyond; 0 leaves the server's own bound.
  size_t max_body = 0;
  // False refuses the request on its head: its chain then runs on the I/O thread with an empty
  // body and the body is never stored. It must refuse only requests that the chain itself
  // refuses without blocking.
  std::function<bool(const Request&)> admit;
};

class Router {
 public:
  struct Match {
    const HandlerChain* chain = nullptr;
    std::vector<std::pair<std::string, std::string>> params;
    // The route was added as quick: its chain never blocks (no database, no network).
    bool quick = false;
    const HeadRule* head = nullptr;
  };
  struct Route {
    std::string method;
    std::string pattern;
  };

  Router();
  ~Router();
  Router(const Router&) = delete;
  Router& operator=(const Router&) = delete;

  // Fails for a malformed pattern, a method and pattern already present, or a parameter whose name
  // differs from another parameter at the same place.
  common::Status Add(std::string_view method, std::string_view pattern, HandlerChain chain,
                     HeadRule head = {});
  // The same for a route whose chain never blocks, which the server may run on an I/O thread.
  common::Status AddQuick(std::string_view method, std::string_view pattern, HandlerChain chain);
  // The route for a request, or nothing (which callers answer as not found).
  std::optional<Match> Find(std::string_view method, std::string_view path) const;
  // Every route in the order of addition.
  const std::vector<Route>& routes() const { return routes_; }

 private:
  struct Node;
  struct Target;
  common::Status Add(std::string_view method, std::string_view pattern, HandlerChain chain,
                     bool quick, HeadRule head);

  std::map<std::string, std::unique_ptr<Node>, std::less<>> trees_;
  std::vector<Route> routes_;
};

}  // namespace http
