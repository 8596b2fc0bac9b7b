/*
 * Connects the HTTP server to the router and runs the chain of steps for each request.
 * Registration joins the engine's or group's steps with the route's own handlers into one chain,
 * stored in the router. The server calls back twice: JudgeHead decides from the request head how
 * to treat the request, and Dispatch builds the Context and runs the matched chain, or the
 * engine's steps alone when no route matches. Listen or ListenOnFreePort must succeed before
 * Serve. The run mode is shared by the whole process.
 */
#include "framework/http/engine.h"

#include <cxxabi.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include "framework/log/log.h"

namespace http {

namespace {

std::atomic<RunMode> run_mode{RunMode::kDebug};

// Must be called inside a catch block: the type name comes from the exception being handled at
// that moment, while failure is rethrown only to reach what(). Exceptions not derived from
// std::exception are reported by type alone.
std::string CurrentExceptionText(const std::exception_ptr& failure) {
  std::string type = "unknown exception";
  if (const std::type_info* info = abi::__cxa_current_exception_type()) {
    int status = 0;
    char* name = abi::__cxa_demangle(info->name(), nullptr, nullptr, &status);
    type = status == 0 && name ? name : info->name();
    // __cxa_demangle allocates with malloc; a null name after a failure is fine for free.
    std::free(name);
  }
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return type + ": " + e.what();
  } catch (...) {
    return type;
  }
}

void ReportFailure(const Context& ctx, const std::exception_ptr& failure) {
  std::string report = "[Recovery] 请求处理异常: " + CurrentExceptionText(failure);
  const Request& request = ctx.request();
  report += "\n  " + request.method + " " + request.target;
  if (CurrentRunMode() == RunMode::kDebug) {
    for (const auto& [name, value] : request.headers) {
      bool secret = strcasecmp(name.c_str(), "Authorization") == 0;
      report += "\n  " + name + ": " + (secret ? std::string("*") : value);
    }
  }
  logging::Line(report);
}

// Drops whatever a failed step left as the body, keeping the headers.
void ResetToServerError(Response& response) {
  response.body.clear();
  response.content_length = 0;
  response.content_provider = nullptr;
  // The old length would describe the body just dropped.
  response.headers.erase("Content-Length");
  response.status = 500;
}

// A dual-stack socket reports IPv4 peers as "::ffff:a.b.c.d"; the rest of the system expects the
// plain IPv4 text, as on an IPv4 socket.
void UnmapIpv4Peer(Request& request) {
  constexpr std::string_view kMapped = "::ffff:";
  std::string& addr = request.remote_addr;
  // The dot is required because a mapped address may also be written in hex, and cutting the
  // prefix from that would not leave IPv4 text.
  if (addr.size() > kMapped.size() &&
      strncasecmp(addr.c_str(), kMapped.data(), kMapped.size()) == 0 &&
      addr.find('.') != std::string::npos)
    addr.erase(0, kMapped.size());
}

std::string ListenError(const std::string& host, int port, int error) {
  std::string address =
      (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
  return "监听 " + address + " 失败: " + (error ? std::strerror(error) : "未知原因");
}

}  // namespace

// An empty mode counts as debug; an unknown one returns an error and leaves the current mode as it
// was.
common::Status SetRunMode(std::string_view mode) {
  if (mode.empty() || mode == "debug") {
    run_mode = RunMode::kDebug;
  } else if (mode == "release") {
    run_mode = RunMode::kRelease;
  } else if (mode == "test") {
    run_mode = RunMode::kTest;
  } else {
    return common::MakeError("server.mode 的值 \"" + std::string(mode) +
                             "\" 无效，可用的值: debug、release、test");
  }
  return common::Ok();
}

RunMode CurrentRunMode() { return run_mode.load(); }

// Covers only the steps that run inside its Next call, so it has to stand ahead of them in the
// chain.
Handler Recovery() {
  return [](Context& ctx) {
    try {
      ctx.Next();
    } catch (...) {
      ReportFailure(ctx, std::current_exception());
      if (ctx.Written()) {
        // The written answer is kept. Without Abort, the loop that called this step would go on
        // with the step after the one that threw, because index_ still points at the latter.
        ctx.Abort();
        return;
      }
      // AbortWithStatus sets the status but leaves the body alone, so the half-built body has to
      // go first.
      ResetToServerError(ctx.response());
      ctx.AbortWithStatus(500);
    }
  };
}

// Steps run in the order group, gates, handler. steps_ is copied into the route, so a later change
// to it does not reach routes already registered.
common::Status RouteGroup::Handle(std::string_view method, std::string_view path,
                                  const HandlerChain& gates, Handler handler) {
  HandlerChain chain = steps_;
  chain.insert(chain.end(), gates.begin(), gates.end());
  chain.push_back(std::move(handler));
  return engine_.AddRoute(method, prefix_ + std::string(path), std::move(chain), head_rule_);
}

// Both callbacks capture this, so the Engine must stay at one address while the server exists.
Engine::Engine(EngineOptions options)
    : server_(std::make_unique<HttpServer>(
          std::move(options),
          [this](Request& request, Response& response, DirectBody& direct,
                 const SpilledBody* spilled) {
            // Only reached when a failure escapes a chain that has no recovery step.
            try {
              Dispatch(request, response, direct, spilled);
            } catch (...) {
              logging::Line(
                  "[Recovery] 请求处理异常: " + CurrentExceptionText(std::current_exception()) +
                  "\n  " + request.method + " " + request.target);
              ResetToServerError(response);
            }
          },
          [this](const Request& head) { return JudgeHead(head); })) {}

// The callbacks use the router and steps_, so the server is told to stop before the members are
// destroyed.
Engine::~Engine() { Stop(); }

RouteGroup Engine::Group(std::string prefix) {
  return RouteGroup(*this, std::move(prefix), steps_);
}

common::Status Engine::Handle(std::string_view method, std::string_view path,
                              const HandlerChain& chain) {
  HandlerChain full = steps_;
  full.insert(full.end(), chain.begin(), chain.end());
  return AddRoute(method, path, std::move(full));
}

// Same chain as Handle, but the route is entered through AddQuick and carries no head rule;
// JudgeHead passes the route's quick flag on to the server.
common::Status Engine::HandleQuick(std::string_view method, std::string_view path,
                                   const HandlerChain& chain) {
  HandlerChain full = steps_;
  full.insert(full.end(), chain.begin(), chain.end());
  return router_.AddQuick(method, path, std::move(full));
}

HeadVerdict Engine::JudgeHead(const Request& head) const {
  HeadVerdict verdict;
  auto match = router_.Find(head.method, head.path);
  // The engine's steps alone never block and never read a body.
  if (!match) {
    verdict.quick = true;
    verdict.wants_body = false;
    return verdict;
  }
  verdict.quick = match->quick;
  // A limit of 0 means the route sets none, and the verdict keeps its default.
  if (match->head->max_body > 0) verdict.max_body = match->head->max_body;
  // The verdict carries no refusal of its own, and Dispatch does not consult admit: the chain
  // still runs, without the body, and its steps have to give the refusing answer.
  if (match->head->admit && !match->head->admit(head)) {
    verdict.quick = true;
    verdict.wants_body = false;
  }
  return verdict;
}

common::Status Engine::AddRoute(std::string_view method, std::string_view path,
                                HandlerChain full_chain, HeadRule head) {
  return router_.Add(method, path, std::move(full_chain), std::move(head));
}

void Engine::Dispatch(Request& request, Response& response, DirectBody& direct,
                      const SpilledBody* spilled) const {
  // Done before the Context exists, so every step sees the plain address.
  UnmapIpv4Peer(request);

  Context ctx(request, response);
  ctx.SetDirectBody(&direct);
  ctx.SetSpilledBody(spilled);
  if (auto match = router_.Find(request.method, request.path)) {
    ctx.SetParams(std::move(match->params));
    ctx.SetChain(match->chain);
    ctx.Next();
  } else {
    // Set before the engine's steps run, so they see a 404 and may change it. The text below is
    // added only if no step wrote an answer or picked another status: a step that calls
    // Status(204) keeps its empty 204.
    response.status = 404;
    ctx.SetChain(&steps_);
    ctx.Next();
    if (!ctx.Written() && response.status == 404) ctx.Data(404, "text/plain", "404 page not found");
  }
}

common::Status Engine::Listen(const std::string& host, int port) {
  // One successful listen per Engine: the Stop methods do not clear listening_.
  if (listening_) return common::MakeError("已在监听");
  auto bind = [&](const std::string& h) { return server_->Bind(h, port); };
  int error = 0;
  if (host.empty()) {
    // "::" also takes IPv4 peers; hosts without IPv6 fall back to IPv4 alone.
    error = bind("::");
    // A port in use is reported at once; retrying on IPv4 could succeed and hide that the port is
    // taken for IPv6.
    if (error != 0 && error != EADDRINUSE) error = bind("0.0.0.0");
  } else {
    error = bind(host);
  }
  if (error != 0) return common::MakeError(ListenError(host, port, error));
  listening_ = true;
  return common::Ok();
}

common::Result<int> Engine::ListenOnFreePort(const std::string& host) {
  if (listening_) return common::MakeError("已在监听");
  // Cleared so that a failure which sets no errno is reported as an unknown cause, not with a
  // stale error from an earlier call.
  errno = 0;
  int port = server_->BindToAnyPort(host);
  if (port <= 0) return common::MakeError(ListenError(host, 0, errno));
  listening_ = true;
  return port;
}

// Binding has already happened, so port errors surface from Listen and only a failure to accept
// connections is reported here.
common::Status Engine::Serve() {
  if (!listening_) return common::MakeError("尚未监听端口");
  if (!server_->Serve()) return common::MakeError("接受连接失败");
  return common::Ok();
}

void Engine::Stop() { server_->Stop(); }

void Engine::Stop(std::chrono::milliseconds grace) { server_->Stop(grace); }

bool Engine::IsRunning() const { return server_->IsRunning(); }

}  // namespace http
