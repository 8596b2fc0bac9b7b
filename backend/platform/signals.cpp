/*
 * Turns stop signals into an ordinary call on a detached thread, so the callback may take locks
 * and allocate; also makes the whole process ignore SIGPIPE.
 */
#include "platform/signals.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

namespace platform {

void StartSignalWaiter(std::function<void(int signal)> on_signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set, on_signal = std::move(on_signal)] {
    int received = 0;
    // sigwait returns an error number on failure, so received is used only after a 0.
    while (sigwait(&set, &received) != 0) {
    }
    on_signal(received);
  }).detach();
}

void IgnoreSigpipe() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace platform
