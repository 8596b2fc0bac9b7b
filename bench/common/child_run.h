#pragma once
// Measurements of the benchmarks, each in a child process of its own so that its peak memory is
// its own: wall time, peak resident memory and the count the work gives (negative: failed).

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace bench {

struct Outcome {
  double seconds = 0;
  long peak_kb = 0;
  long long count = 0;
  bool ok = false;
};

// Runs prepare (not timed), then work, in a child process; the outcome comes back by pipe.
inline Outcome InChildOnce(const std::function<long long()>& work,
                           const std::function<void()>& prepare = {}) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (prepare) prepare();
    auto start = std::chrono::steady_clock::now();
    long long count = work();
    Outcome out;
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    out.peak_kb = usage.ru_maxrss;
    out.count = count;
    out.ok = count >= 0;
    ssize_t n = write(fds[1], &out, sizeof(out));
    _exit(n == sizeof(out) ? 0 : 1);
  }
  close(fds[1]);
  Outcome out;
  if (read(fds[0], &out, sizeof(out)) != sizeof(out)) out.ok = false;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

// The best time of a few runs (the machine may be busy with other work), with its peak memory.
inline Outcome InChild(const std::function<long long()>& work, int runs = 3,
                       const std::function<void()>& prepare = {}) {
  Outcome best;
  for (int i = 0; i < runs; ++i) {
    Outcome o = InChildOnce(work, prepare);
    if (!o.ok) return o;
    if (!best.ok || o.seconds < best.seconds) best = o;
  }
  return best;
}

}  // namespace bench
