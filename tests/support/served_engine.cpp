/*
 * Builds an engine, binds it to a free port and runs it on a thread; the destructor stops the
 * engine before joining, since Serve occupies that thread.
 */
#include "support/served_engine.h"

namespace testing_support {

common::Result<std::unique_ptr<ServedEngine>> ServedEngine::Start(const http::EngineSetup& setup) {
  auto engine = http::BuildEngine(setup);
  if (!engine.ok()) return std::move(engine).TakeError();
  auto port = (*engine)->ListenOnFreePort("127.0.0.1");
  if (!port.ok()) return std::move(port).TakeError();
  return std::unique_ptr<ServedEngine>(new ServedEngine(std::move(*engine), *port));
}

ServedEngine::ServedEngine(std::unique_ptr<http::Engine> engine, int port)
    : engine_(std::move(engine)), port_(port), server_([this] { (void)engine_->Serve(); }) {
  while (!engine_->IsRunning()) std::this_thread::yield();
}

ServedEngine::~ServedEngine() {
  engine_->Stop();
  server_.join();
}

}  // namespace testing_support
