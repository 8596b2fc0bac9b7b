#pragma once
// Stop requests from outside: SIGINT (Ctrl+C), SIGTERM and SIGHUP (terminal closed).

#include <functional>

namespace platform {

// Blocks the three signals in the calling thread and starts a thread that waits for the first of
// them and then calls on_signal with its number, once. Call it before any other thread starts:
// threads inherit the blocked mask, so that only the waiter ever receives them.
void StartSignalWaiter(std::function<void(int signal)> on_signal);

// A write to a closed socket then fails with EPIPE instead of ending the process.
void IgnoreSigpipe();

}  // namespace platform
