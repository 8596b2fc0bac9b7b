#pragma once
// Construction of the one HTTP engine of the process, in the fixed order: run mode, recovery,
// CORS, web-client host, the static folders, then the API routes.

#include <functional>
#include <memory>
#include <string>

#include "framework/http/engine.h"
#include "framework/http/web_fs.h"
#include "platform/result.h"

namespace http {

struct EngineSetup {
  std::string mode;           // server.mode
  std::string up_files_path;  // zdsoft.upFilesPath
  std::string temp_pic_path;  // zdsoft.tempPicPath
  Handler cors;               // the CORS step, second engine step
  // Adds the API routes once the engine steps and static folders are in place.
  std::function<common::Status(Engine&)> register_routes;
  // The client tree; nullptr takes the one built into the executable.
  const WebFs* web_fs = nullptr;
  EngineOptions options;
};

// Any failure (unknown run mode, unusable static folder value, client tree missing, a route the
// router refuses) is returned before a port is opened; the message is meant for the console.
common::Result<std::unique_ptr<Engine>> BuildEngine(const EngineSetup& setup);

}  // namespace http
