#include "framework/log/log.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

namespace logging {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRepeatWindow = std::chrono::seconds(1);

struct State {
  std::mutex mutex;
  std::condition_variable left_out_begun;
  std::string last;  // the text of the line written last
  Clock::time_point window_end;
  size_t left_out = 0;
  bool flusher_started = false;
};

// Never destroyed: background threads may still log while the process ends.
State& Shared() {
  static auto* state = new State;
  return *state;
}

void Write(std::string_view text) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
  std::string line = stamp;
  line.append(text);
  if (line.back() != '\n') line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Called with the mutex held.
void WriteLeftOut(State& state) {
  if (state.left_out == 0) return;
  Write(RepeatsLeftOutText(state.left_out));
  state.left_out = 0;
}

// Writes the count of a flood that stops: without it the count would wait for the next line.
void StartFlusher(State& state) {
  if (state.flusher_started) return;
  state.flusher_started = true;
  std::thread([&state] {
    std::unique_lock lock(state.mutex);
    while (true) {
      state.left_out_begun.wait(lock, [&] { return state.left_out > 0; });
      state.left_out_begun.wait_until(lock, state.window_end, [&] { return state.left_out == 0; });
      if (Clock::now() >= state.window_end) WriteLeftOut(state);
    }
  }).detach();
}

}  // namespace

std::string RepeatsLeftOutText(size_t count) {
  return "（上一行在 1 秒内又重复 " + std::to_string(count) + " 次，已省略）";
}

void Line(std::string_view text) {
  State& state = Shared();
  std::lock_guard lock(state.mutex);
  Clock::time_point now = Clock::now();
  if (text == state.last && now < state.window_end) {
    if (state.left_out++ == 0) {
      StartFlusher(state);
      state.left_out_begun.notify_one();
    }
    return;
  }
  WriteLeftOut(state);
  Write(text);
  state.last = text;
  state.window_end = now + kRepeatWindow;
}

}  // namespace logging
