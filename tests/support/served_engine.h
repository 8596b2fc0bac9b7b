#pragma once
// An engine built as the server builds it, served on a free loopback port by a thread of its own
// until the object goes.

#include <memory>
#include <string>
#include <thread>

#include "common/result.h"
#include "framework/http/server.h"

namespace testing_support {

class ServedEngine {
 public:
  static common::Result<std::unique_ptr<ServedEngine>> Start(const http::EngineSetup& setup);
  ~ServedEngine();
  ServedEngine(const ServedEngine&) = delete;
  ServedEngine& operator=(const ServedEngine&) = delete;

  int port() const { return port_; }

 private:
  ServedEngine(std::unique_ptr<http::Engine> engine, int port);

  std::unique_ptr<http::Engine> engine_;
  int port_;
  std::thread server_;
};

}  // namespace testing_support
