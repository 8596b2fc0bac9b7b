#include "app/router/router.h"

#include "app/middleware/cors.h"
#include "app/router/admin_router.h"
#include "config/config.h"
#include "framework/http/server.h"

namespace router {

namespace {

// Values of 0 or less keep the engine's defaults.
void ApplyHttpLimits(const config::HttpConfig& limits, http::EngineOptions& options) {
  if (limits.max_header_bytes > 0)
    options.header_max_length = static_cast<size_t>(limits.max_header_bytes);
  if (limits.max_body_bytes > 0)
    options.payload_max_length = static_cast<size_t>(limits.max_body_bytes);
  if (limits.header_timeout_seconds > 0)
    options.header_timeout = std::chrono::seconds(limits.header_timeout_seconds);
  if (limits.keep_alive_timeout_seconds > 0)
    options.keep_alive_timeout = std::chrono::seconds(limits.keep_alive_timeout_seconds);
}

}  // namespace

common::Status Register(http::Engine& engine) {
  http::RouteGroup api = engine.Group("/api");
  return RegisterAdminGroupApi(api);
}

common::Result<std::unique_ptr<http::Engine>> BuildServerEngine() {
  const config::Config& config = config::Data();
  http::EngineSetup setup;
  setup.mode = config.server.mode;
  setup.up_files_path = config.zdsoft.up_files_path;
  setup.temp_pic_path = config.zdsoft.temp_pic_path;
  // Large request bodies wait for their handler beside the request's other temporary files.
  setup.options.spill_dir = config.zdsoft.temp_path;
  setup.cors = middleware::Cors();
  setup.register_routes = &Register;
  // As many handlers as database connections: a handler never queues for one, and requests
  // beyond that wait in the pool's queue, holding no connection and no thread.
  if (config.mysql.max_open_conns > 0)
    setup.options.worker_threads = static_cast<size_t>(config.mysql.max_open_conns);
  ApplyHttpLimits(config.http, setup.options);
  return http::BuildEngine(setup);
}

}  // namespace router
