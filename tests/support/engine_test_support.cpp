/*
 * Serves an HTTP engine on a free loopback port from its own thread, returning once it reports
 * running. Start ties the engine to an object whose destructor stops and joins it; ServeForever
 * lets it run until the process ends.
 */
#include "support/engine_test_support.h"

#include <gtest/gtest.h>

#include <chrono>

#include "app/middleware/cors.h"

namespace testing_support {
namespace {

// Listens on a free loopback port; the port, or 0 with a test failure.
int ListenOnLoopback(http::Engine& engine) {
  auto port = engine.ListenOnFreePort("127.0.0.1");
  EXPECT_TRUE(port.ok()) << port.error();
  return port.ok() ? *port : 0;
}

// Polls up to 1000 times at 10 ms, so it gives up after about 10 seconds.
bool WaitRunning(const http::Engine& engine) {
  for (int i = 0; i < 1000 && !engine.IsRunning(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return engine.IsRunning();
}

}  // namespace

http::EngineSetup TestEngineSetup() {
  http::EngineSetup setup;
  setup.mode = "test";
  setup.up_files_path = "upFiles/";
  setup.temp_pic_path = "tempPic/";
  setup.cors = middleware::Cors();
  setup.options.worker_threads = 8;
  return setup;
}

std::unique_ptr<ServedEngine> ServedEngine::Start(const http::EngineSetup& setup) {
  auto engine = http::BuildEngine(setup);
  EXPECT_TRUE(engine.ok()) << engine.error();
  if (!engine.ok()) return nullptr;
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<ServedEngine> served(new ServedEngine());
  served->engine_ = std::move(*engine);
  served->port_ = ListenOnLoopback(*served->engine_);
  if (served->port_ == 0) return nullptr;
  http::Engine* running = served->engine_.get();
  served->serving_ = std::thread([running] { (void)running->Serve(); });
  EXPECT_TRUE(WaitRunning(*running)) << "the engine did not start";
  return served;
}

int ServedEngine::ServeForever(std::unique_ptr<http::Engine> engine) {
  int port = ListenOnLoopback(*engine);
  if (port == 0) return 0;
  // Ownership is given up because the detached thread may use the engine until the process ends.
  http::Engine* running = engine.release();
  std::thread([running] { (void)running->Serve(); }).detach();
  return WaitRunning(*running) ? port : 0;
}

ServedEngine::~ServedEngine() {
  // Stop has to come first: it makes Serve return, without which the join would hang.
  engine_->Stop();
  if (serving_.joinable()) serving_.join();
}

}  // namespace testing_support
