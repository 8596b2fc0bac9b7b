// A stop with a grace: the listener closes at once, a request in progress is still answered, and
// Serve gives up on a request that outlasts the grace.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "framework/http/server.h"
#include "support/engine_test_support.h"

namespace {

using namespace std::chrono_literals;

// An engine whose one route holds its handler until the test lets it go, served by a thread that
// says when Serve has returned.
class BlockingEngine {
 public:
  BlockingEngine() {
    http::EngineSetup setup = testing_support::TestEngineSetup();
    setup.register_routes = [this](http::Engine& engine) {
      return engine.Group("/api").Handle("GET", "/test/block", {}, [this](http::Context& ctx) {
        entered_.set_value();
        released_.wait();
        ctx.Data(200, "text/plain", "released");
      });
    };
    auto engine = http::BuildEngine(setup);
    EXPECT_TRUE(engine.ok()) << engine.error();
    engine_ = std::move(*engine);
    auto port = engine_->ListenOnFreePort("127.0.0.1");
    EXPECT_TRUE(port.ok()) << port.error();
    port_ = *port;
    serving_ = std::thread([this] {
      (void)engine_->Serve();
      served_.set_value();
    });
  }
  ~BlockingEngine() {
    Release();
    serving_.join();
  }

  // Sends the blocking request from a thread of its own; its answer, once it comes.
  std::future<httplib::Result> Request() {
    auto answer = std::async(std::launch::async, [port = port_] {
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(30s);
      return client.Get("/api/test/block");
    });
    EXPECT_EQ(entered.wait_for(10s), std::future_status::ready) << "the handler runs";
    return answer;
  }
  void Release() {
    if (!released_set_) released_promise_.set_value();
    released_set_ = true;
  }
  bool ServeReturnedWithin(std::chrono::milliseconds limit) {
    return served.wait_for(limit) == std::future_status::ready;
  }
  http::Engine& engine() { return *engine_; }
  int port() const { return port_; }

 private:
  std::unique_ptr<http::Engine> engine_;
  int port_ = 0;
  std::promise<void> entered_;
  std::future<void> entered = entered_.get_future();
  std::promise<void> released_promise_;
  std::shared_future<void> released_ = released_promise_.get_future().share();
  bool released_set_ = false;
  std::promise<void> served_;
  std::future<void> served = served_.get_future();
  std::thread serving_;
};

TEST(EngineStop, ARequestInProgressIsAnsweredWithinTheGrace) {
  BlockingEngine served;
  std::future<httplib::Result> answer = served.Request();
  served.engine().Stop(30s);
  std::this_thread::sleep_for(100ms);
  httplib::Client newcomer("127.0.0.1", served.port());
  EXPECT_FALSE(newcomer.Get("/")) << "no connection is accepted any more";
  EXPECT_FALSE(served.ServeReturnedWithin(300ms)) << "Serve waits for the request";

  served.Release();
  httplib::Result result = answer.get();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, "released");
  EXPECT_EQ(result->get_header_value("Connection"), "close");
  EXPECT_TRUE(served.ServeReturnedWithin(10s));
}

TEST(EngineStop, ServeGivesUpOnARequestThatOutlastsTheGrace) {
  auto served = std::make_unique<BlockingEngine>();
  std::future<httplib::Result> answer = served->Request();
  served->engine().Stop(200ms);
  EXPECT_TRUE(served->ServeReturnedWithin(10s)) << "while the handler still runs";
  // The abandoned connection closes with the engine, unanswered.
  served.reset();
  EXPECT_FALSE(answer.get());
}

}  // namespace
