// The server's HTTP engine as start-up builds it (web client, static folders, the route table),
// without the database, for load tests of the file paths.
//
//   http_static_server WORK_DIR [PORT]
//
// Serves WORK_DIR/upFiles and WORK_DIR/tempPic on 127.0.0.1; PORT 0 or none takes a free port.
// Prints "port N" once it listens and serves until interrupted.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/middleware/cors.h"
#include "app/router/router.h"
#include "framework/http/server.h"

namespace {

http::Engine* serving = nullptr;

void StopOnSignal(int) {
  if (serving) serving->Stop();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s WORK_DIR [PORT]\n", argv[0]);
    return 2;
  }
  std::error_code error;
  std::filesystem::current_path(argv[1], error);
  if (error) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.message().c_str());
    return 2;
  }
  int port = argc > 2 ? std::atoi(argv[2]) : 0;

  http::EngineSetup setup;
  setup.mode = "release";
  setup.up_files_path = "upFiles/";
  setup.temp_pic_path = "tempPic/";
  setup.cors = middleware::Cors();
  setup.register_routes = &router::Register;
  auto engine = http::BuildEngine(setup);
  if (!engine.ok()) {
    std::fprintf(stderr, "%s\n", engine.error().c_str());
    return 1;
  }
  if (port > 0) {
    if (auto listened = (*engine)->Listen("127.0.0.1", port); !listened.ok()) {
      std::fprintf(stderr, "%s\n", listened.error().c_str());
      return 1;
    }
  } else {
    auto free_port = (*engine)->ListenOnFreePort("127.0.0.1");
    if (!free_port.ok()) {
      std::fprintf(stderr, "%s\n", free_port.error().c_str());
      return 1;
    }
    port = *free_port;
  }
  serving = engine->get();
  std::signal(SIGINT, StopOnSignal);
  std::signal(SIGTERM, StopOnSignal);
  std::printf("port %d\n", port);
  std::fflush(stdout);
  auto served = (*engine)->Serve();
  return served.ok() ? 0 : 1;
}
