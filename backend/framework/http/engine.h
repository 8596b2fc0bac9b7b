#pragma once
// The HTTP engine: our step chain and router over the server of http_server.h, which reads
// requests and writes answers on a few I/O threads and runs the chain on a bounded handler pool.
//
// Every request runs the engine's steps (Use) followed, when the router knows the method and path,
// by the steps and handler of that route. A route's chain is fixed when the route is added: the
// engine's steps at that moment, then (for a group) the group's steps at that moment, then the
// row's own gates and its handler. A request without a route runs the engine's steps alone; if
// they leave the status at 404 and write nothing, the answer is "404 page not found" as
// text/plain. Routes are added during start-up only; after Serve begins they are only read.
//
// The route is found on the request's head, before its body is read: a request without a route
// and one that its route's head rule refuses are answered at once and their bodies never stored.
//
//   http::Engine engine;
//   engine.Use(http::Recovery());
//   auto api = engine.Group("/api");
//   api.Use(step);
//   RETURN_IF_ERROR(api.Handle("GET", "/getInfo", {}, handler));
//   RETURN_IF_ERROR(engine.Listen("", 8080));
//   engine.Serve();  // until Stop()

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "framework/http/context.h"
#include "framework/http/http_server.h"
#include "framework/http/router.h"
#include "platform/result.h"

namespace http {

// Process-wide run mode, set once during start-up before the engine exists.
enum class RunMode { kDebug, kRelease, kTest };
// Accepts "debug", "release", "test" and the empty text (debug); anything else is refused and
// leaves the mode unchanged.
common::Status SetRunMode(std::string_view mode);
RunMode CurrentRunMode();

// The first engine step: runs the rest of the chain and turns any exception escaping a later step
// into HTTP 500 with an empty body (headers already set, such as the CORS ones, stay), reported
// on the console. An answer already written by the failing step stays as it was.
Handler Recovery();

// Threads, limits and timeouts of the server (http_server.h).
using EngineOptions = ServerOptions;

class Engine;

// Routes below a common path prefix sharing a list of steps.
class RouteGroup {
 public:
  // Appends a step that every route added afterwards runs after the group's earlier steps.
  void Use(Handler step) { steps_.push_back(std::move(step)); }
  // The head rule of every route added afterwards.
  void SetHeadRule(HeadRule rule) { head_rule_ = std::move(rule); }
  // Adds a route at prefix + path whose chain is the group's steps, then gates, then handler.
  common::Status Handle(std::string_view method, std::string_view path, const HandlerChain& gates,
                        Handler handler);
  const std::string& prefix() const { return prefix_; }
  const HandlerChain& steps() const { return steps_; }

 private:
  friend class Engine;
  RouteGroup(Engine& engine, std::string prefix, HandlerChain steps)
      : engine_(engine), prefix_(std::move(prefix)), steps_(std::move(steps)) {}

  Engine& engine_;
  std::string prefix_;
  HandlerChain steps_;
  HeadRule head_rule_;
};

class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Appends an engine step: it runs for every request, routed or not, and heads the chain of
  // every route added afterwards.
  void Use(Handler step) { steps_.push_back(std::move(step)); }
  const HandlerChain& steps() const { return steps_; }

  // A group whose steps start as a copy of the engine's steps; the group's routes are added to
  // this engine. The group refers to the engine and must not outlive it.
  RouteGroup Group(std::string prefix);

  // Adds a route whose chain is the engine's current steps followed by chain (gates, handler).
  common::Status Handle(std::string_view method, std::string_view path, const HandlerChain& chain);
  // Adds a route whose chain is taken as it is (the group and engine steps already in it).
  common::Status AddRoute(std::string_view method, std::string_view path, HandlerChain full_chain,
                          HeadRule head = {});
  // Handle for a route whose own steps never block (files from disk, no database): it runs on
  // the I/O thread that read the request, sparing the hand-over to the handler pool. Requests
  // that match no route run only the engine's steps, which never block either, and are run the
  // same way.
  common::Status HandleQuick(std::string_view method, std::string_view path,
                             const HandlerChain& chain);
  // How the server takes a request, from its head: run on the I/O thread or on the pool, its
  // body wanted or not, and its largest body.
  HeadVerdict JudgeHead(const Request& head) const;

  const Router& router() const { return router_; }

  // Opens the listening socket on host ("" for every interface, IPv6 and IPv4) and port. A port
  // in use or any other failure is an error naming the cause; nothing is served yet.
  common::Status Listen(const std::string& host, int port);
  // Opens the listening socket on a free port of host and gives the port (tests, benchmarks).
  common::Result<int> ListenOnFreePort(const std::string& host);
  // Serves on the opened socket until Stop is called; blocks the calling thread.
  common::Status Serve();
  // Stops serving: Serve returns once the open connections have finished. Safe from any thread.
  void Stop();
  // The same, but Serve returns at the latest grace after the call, even with requests unfinished.
  void Stop(std::chrono::milliseconds grace);
  bool IsRunning() const;

 private:
  void Dispatch(Request& request, Response& response, DirectBody& direct,
                const SpilledBody* spilled) const;

  std::unique_ptr<HttpServer> server_;
  HandlerChain steps_;
  Router router_;
  bool listening_ = false;
};

}  // namespace http
