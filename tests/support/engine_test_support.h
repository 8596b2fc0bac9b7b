#pragma once
// An HTTP engine of a test, built from its setup and served on a free loopback port by a thread
// of its own.

#include <httplib.h>

#include <memory>
#include <thread>

#include "framework/http/engine.h"
#include "framework/http/server.h"

namespace testing_support {

// The setup of the engine tests: test mode, the static folders "upFiles/" and "tempPic/" below
// the working folder, the CORS step and a small pool. Routes and client tree are the test's.
http::EngineSetup TestEngineSetup();

class ServedEngine {
 public:
  // Builds the engine and serves it; nullptr, with a test failure, when that fails.
  static std::unique_ptr<ServedEngine> Start(const http::EngineSetup& setup);
  // Serves an engine already built (it is never stopped: the process ends with it).
  static int ServeForever(std::unique_ptr<http::Engine> engine);
  // Stops serving and waits for the serving thread.
  ~ServedEngine();

  int port() const { return port_; }
  httplib::Client Client() const { return httplib::Client("127.0.0.1", port_); }
  http::Engine& engine() { return *engine_; }

 private:
  ServedEngine() = default;
  std::unique_ptr<http::Engine> engine_;
  std::thread serving_;
  int port_ = 0;
};

}  // namespace testing_support
