#pragma once
// The one API route table below "/api", and the server's engine built around it.

#include <memory>

#include "framework/http/engine.h"
#include "platform/result.h"

namespace router {

// Creates the group "/api" on the engine (its steps start as the engine's steps) and fills it
// through RegisterAdminGroupApi. A row the router refuses stops with an error.
common::Status Register(http::Engine& engine);

// The server's engine from the loaded configuration (config::Data()): run mode, recovery, CORS,
// web-client host, the static folders and Register, in that order. Nothing listens yet.
common::Result<std::unique_ptr<http::Engine>> BuildServerEngine();

}  // namespace router
