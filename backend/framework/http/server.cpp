/*
 * Assembles an engine from a setup and returns at the first error, when the unique_ptr frees the
 * partly built engine.
 */
#include "framework/http/server.h"

#include "framework/http/static_files.h"
#include "framework/http/web_host.h"

namespace http {

common::Result<std::unique_ptr<Engine>> BuildEngine(const EngineSetup& setup) {
  RETURN_IF_ERROR(SetRunMode(setup.mode));
  auto engine = std::make_unique<Engine>(setup.options);
  engine->Use(Recovery());
  if (setup.cors) engine->Use(setup.cors);
  if (setup.web_fs) {
    engine->Use(WebClientHost(*setup.web_fs));
  } else {
    RETURN_IF_ERROR(RegisterFrontendMiddleware(*engine));
  }
  RETURN_IF_ERROR(AddStaticFolders(*engine, setup.up_files_path, setup.temp_pic_path));
  // Optional like cors: an empty function is skipped, since calling it would throw.
  if (setup.register_routes) RETURN_IF_ERROR(setup.register_routes(*engine));
  return engine;
}

}  // namespace http
