/*
 * Starts child processes with fork and exec, waits for them, and keeps a registry of those the
 * shutdown must end. Spawn learns of a failed start through a pipe that a successful exec closes.
 * The registry is shared by the callers, the watcher thread and the shutdown under one mutex. The
 * watcher alternates between reaping ended children and starting those that are due again, while
 * the shutdown empties the registry first, so the watcher no longer finds what it is ending.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// Only async-signal-safe calls below: the parent may have other threads.
[[noreturn]] void ChildFail(int report_fd, int error) {
  // Spawn reads this number from the pipe and turns it into the error text.
  ssize_t ignored = write(report_fd, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

// Marks the descriptors instead of closing them, because the report pipe must stay usable until
// exec succeeds. The loop is the fallback for when close_range fails.
void MarkDescriptorsCloseOnExec() {
  if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  long max_fd = sysconf(_SC_OPEN_MAX);
  if (max_fd < 0 || max_fd > 65536) max_fd = 65536;
  for (int fd = 3; fd < max_fd; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

void RedirectOrFail(const char* path, int flags, int target, int report_fd) {
  // The close-on-exec flag belongs to this descriptor alone; the copy that dup2 makes lacks it and
  // survives exec.
  int fd = open(path, flags | O_CLOEXEC, 0644);
  if (fd < 0) ChildFail(report_fd, errno);
  if (dup2(fd, target) < 0) ChildFail(report_fd, errno);
  close(fd);
}

[[noreturn]] void RunChild(const SpawnOptions& options, char* const* argv, pid_t parent,
                           int report_fd) {
  // Exec keeps the signal mask and ignored signals, so without this reset the program would
  // inherit them from the server.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
  }
  // Either call makes the child the leader of a group numbered like its own pid, which SignalGroup
  // relies on.
  if (options.new_session) {
    setsid();
  } else {
    setpgid(0, 0);
  }
  if (options.die_with_parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended before the line above took effect.
    if (getppid() != parent) _exit(127);
  }
  const char* null_device = "/dev/null";
  if (!options.stdin_path.empty()) {
    RedirectOrFail(options.stdin_path.c_str(), O_RDONLY, STDIN_FILENO, report_fd);
  } else if (options.hidden) {
    RedirectOrFail(null_device, O_RDONLY, STDIN_FILENO, report_fd);
  }
  if (!options.stdout_path.empty()) {
    RedirectOrFail(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, STDOUT_FILENO,
                   report_fd);
    // Copying the descriptor lets both streams share one open file and its append mode.
    dup2(STDOUT_FILENO, STDERR_FILENO);
  } else if (options.hidden) {
    RedirectOrFail(null_device, O_WRONLY, STDOUT_FILENO, report_fd);
    dup2(STDOUT_FILENO, STDERR_FILENO);
  }
  // Must follow the stdout redirection, which also sets standard error.
  if (options.discard_stderr) RedirectOrFail(null_device, O_WRONLY, STDERR_FILENO, report_fd);
  // Comes after the redirections, so relative stream paths start from the parent's directory,
  // while a relative program path with a slash starts from working_dir.
  if (!options.working_dir.empty() && chdir(options.working_dir.c_str()) != 0) {
    ChildFail(report_fd, errno);
  }
  MarkDescriptorsCloseOnExec();
  if (options.search_path) {
    execvp(argv[0], argv);
  } else {
    execv(argv[0], argv);
  }
  ChildFail(report_fd, errno);
}

// Never destroyed, so that a shutdown running on another thread while the process exits still
// finds them.
std::mutex& RegistryMutex() {
  static auto* mutex = new std::mutex();
  return *mutex;
}

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// One registry entry, kept across restarts. The options are a copy, so the child can be started
// again long after the caller's own are gone.
struct Recorded {
  int pid;  // 0 while it waits to be started again
  std::string name;
  SpawnOptions options;
  ChildPolicy policy;
  Clock::time_point started;
  milliseconds delay{0};  // the pause before the last start
  Clock::time_point due;  // while pid is 0: the time of the next start
};

std::vector<Recorded>& Registry() {
  static auto* children = new std::vector<Recorded>();
  return *children;
}

// Reaps the recorded children that have ended: those to be started again wait for it, the others
// are forgotten. Gives how each ended.
std::vector<ChildEnd> ReapEndedChildren() {
  std::vector<ChildEnd> ended;
  std::lock_guard lock(RegistryMutex());
  auto& children = Registry();
  Clock::time_point now = Clock::now();
  for (auto it = children.begin(); it != children.end();) {
    // With WNOHANG, waitid also returns 0 when the child still runs; the zeroed si_pid then tells
    // the cases apart. Asking by pid leaves the statuses of unrecorded children to their own
    // waiters.
    siginfo_t info{};
    if (it->pid == 0 || waitid(P_PID, static_cast<id_t>(it->pid), &info, WEXITED | WNOHANG) != 0 ||
        info.si_pid != it->pid) {
      ++it;
      continue;
    }
    // A code other than CLD_EXITED means a signal ended it, and si_status then holds the signal
    // number instead of the exit status.
    ChildEnd end{it->pid, it->name, info.si_code != CLD_EXITED, info.si_status, std::nullopt};
    if (!it->policy.restart) {
      ended.push_back(std::move(end));
      it = children.erase(it);
      continue;
    }
    it->delay =
        RestartDelay(it->delay, std::chrono::duration_cast<milliseconds>(now - it->started));
    // The reaped id may be reused by the system, so it is dropped before anyone could signal it.
    it->pid = 0;
    it->due = now + it->delay;
    end.restart_in = it->delay;
    ended.push_back(std::move(end));
    ++it;
  }
  return ended;
}

// Starts the children whose pause is over.
std::vector<ChildRestart> RestartDueChildren() {
  std::vector<ChildRestart> restarts;
  std::lock_guard lock(RegistryMutex());
  Clock::time_point now = Clock::now();
  for (Recorded& child : Registry()) {
    if (child.pid != 0 || child.due > now) continue;
    // The lock is held across the start, so a shutdown either takes the entry before this or finds
    // the new pid in it; no child slips between.
    auto pid = Spawn(child.options);
    if (pid.ok()) {
      child.pid = *pid;
      child.started = now;
      restarts.push_back({child.name, *pid, "", milliseconds(0)});
    } else {
      // A failed start counts as a run of zero length, so a pause of 1 s grows to 2 s.
      child.delay = RestartDelay(child.delay, milliseconds(0));
      child.due = now + child.delay;
      restarts.push_back({child.name, 0, pid.error(), child.delay});
    }
  }
  return restarts;
}

// Takes every recorded child out of the registry and ends it; those with a grace get SIGTERM
// and that long first.
std::vector<ChildStop> EndRecordedChildren(bool graceful) {
  std::vector<Recorded> children;
  {
    std::lock_guard lock(RegistryMutex());
    // Once swapped out, the children can be neither reported nor restarted by the watcher, and the
    // long waits below run without the lock.
    children.swap(Registry());
  }
  std::erase_if(children, [](const Recorded& child) { return child.pid == 0; });
  auto grace = [graceful](const Recorded& child) {
    return graceful ? child.policy.stop_grace : milliseconds(0);
  };
  // All are signaled before any is waited for, so their graces run side by side.
  for (const Recorded& child : children)
    SignalGroup(child.pid, grace(child).count() > 0 ? SIGTERM : SIGKILL);
  Clock::time_point signaled = Clock::now();
  std::vector<ChildStop> stops;
  for (const Recorded& child : children) {
    // With two graces of 10 s, a first child that takes 4 s leaves the second 6 s. A grace already
    // used up becomes 0, which still checks once.
    auto left = std::chrono::duration_cast<milliseconds>(signaled + grace(child) - Clock::now());
    bool ended =
        grace(child).count() > 0 && WaitForExit(child.pid, std::max(left, milliseconds(0)));
    if (!ended) {
      SignalGroup(child.pid, SIGKILL);
      WaitForExit(child.pid, std::chrono::seconds(5));
    }
    stops.push_back({child.pid, child.name, !ended && grace(child).count() > 0});
  }
  return stops;
}

// An exit status passes through; a death by SIGKILL (9) gives 137.
int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

common::Result<int> Spawn(const SpawnOptions& options) {
  if (options.program.empty()) return common::MakeError("no program given");
  // The words are copied because argv needs writable pointers. The list is complete before
  // pointers are taken, and both are built before fork, since allocating in the child could hang
  // on a lock another thread held.
  std::vector<std::string> words;
  words.push_back(options.program);
  words.insert(words.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    return common::MakeError("start " + options.program + ": " + std::strerror(errno));
  }
  // Taken before fork so that the child can tell whether its parent has already gone.
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    // Saved because close may overwrite errno.
    int error = errno;
    close(report[0]);
    close(report[1]);
    return common::MakeError("start " + options.program + ": " + std::strerror(error));
  }
  if (pid == 0) {
    close(report[0]);
    RunChild(options, argv.data(), parent, report[1]);
  }
  // While this end stayed open, the read below would never see the end of the pipe after a
  // successful exec.
  close(report[1]);
  // Also set here so that the group exists before anyone signals it.
  if (!options.new_session) setpgid(pid, pid);
  int child_error = 0;
  ssize_t got;
  do {
    got = read(report[0], &child_error, sizeof child_error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  // Bytes mean the child reported an errno and is exiting, so it is reaped here; an empty read
  // means exec closed the pipe.
  if (got > 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return common::MakeError("start " + options.program + ": " + std::strerror(child_error));
  }
  return static_cast<int>(pid);
}

std::optional<int> WaitForExit(int pid, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // The pauses grow 2, 4, 8, 16, 32, then 50 ms: short runs are noticed quickly and long ones cost
  // few wakeups. The status is checked before the deadline, so a zero timeout polls once.
  auto pause = std::chrono::milliseconds(2);
  while (true) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return DecodeStatus(status);
    if (done < 0 && errno != EINTR) return -1;  // not our child (already reaped)
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return std::nullopt;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

int WaitUntilExit(int pid) {
  int status = 0;
  while (true) {
    pid_t done = waitpid(pid, &status, 0);
    if (done == pid) return DecodeStatus(status);
    if (done < 0 && errno != EINTR) return -1;
  }
}

bool HasExited(int pid) {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    // ECHILD means there is no such child left to wait for, which counts as ended.
    return errno == ECHILD;
  }
  return info.si_pid == pid;
}

common::Result<int> RunAndWait(const SpawnOptions& options, std::chrono::milliseconds timeout) {
  auto pid = Spawn(options);
  if (!pid.ok()) return std::move(pid).TakeError();
  std::optional<int> status = WaitForExit(*pid, timeout);
  if (!status) {
    // The whole group is killed, so helpers the program started in it go too.
    SignalGroup(*pid, SIGKILL);
    WaitForExit(*pid, std::chrono::seconds(5));
    return common::MakeError(options.program + ": did not finish in time");
  }
  return *status;
}

void SignalGroup(int pid, int signal) {
  // Zero would address this process's own group, and a negative id would be turned into some other
  // process's.
  if (pid <= 0) return;
  if (kill(-pid, signal) != 0) kill(pid, signal);
}

void RecordChild(int pid, std::string name) {
  std::lock_guard lock(RegistryMutex());
  // Options stay empty and the policy is the default, so such a child is never restarted and gets
  // SIGKILL without a grace.
  Registry().push_back({pid, std::move(name), {}, {}, Clock::now(), {}, {}});
}

common::Result<int> SpawnRecorded(const SpawnOptions& options, std::string name,
                                  ChildPolicy policy) {
  auto pid = Spawn(options);
  if (pid.ok()) {
    // "/usr/bin/tool" gives "tool"; without a slash, rfind's npos plus 1 wraps to 0 and the whole
    // name is kept.
    if (name.empty()) name = options.program.substr(options.program.rfind('/') + 1);
    std::lock_guard lock(RegistryMutex());
    Registry().push_back({*pid, std::move(name), options, policy, Clock::now(), {}, {}});
  }
  return pid;
}

std::vector<int> RecordedChildren() {
  std::lock_guard lock(RegistryMutex());
  std::vector<int> pids;
  for (const Recorded& child : Registry())
    if (child.pid != 0) pids.push_back(child.pid);
  return pids;
}

void KillRecordedChildren() { EndRecordedChildren(/*graceful=*/false); }

std::vector<ChildStop> StopRecordedChildren() { return EndRecordedChildren(/*graceful=*/true); }

milliseconds RestartDelay(milliseconds previous, milliseconds ran_for) {
  constexpr milliseconds kFirst{1000};
  constexpr milliseconds kLongest{30000};
  // A previous pause below 1 s marks the first start. Quick failures then give 1, 2, 4, 8, 16 and
  // 30 s, the last cut down from 32.
  if (previous < kFirst || ran_for >= kLongest) return kFirst;
  return std::min(previous * 2, kLongest);
}

void WatchRecordedChildren(ChildWatch watch) {
  static std::once_flag once;
  // Later calls do nothing, and their callbacks are dropped.
  std::call_once(once, [&] {
    // A short poll keeps this free of SIGCHLD, whose handler would race every other waitpid.
    std::thread([watch = std::move(watch)] {
      while (true) {
        // The callbacks run on this thread after the registry lock is released, so they may call
        // the registry functions; a slow one delays the next poll.
        for (const ChildEnd& end : ReapEndedChildren())
          if (watch.on_end) watch.on_end(end);
        for (const ChildRestart& restart : RestartDueChildren())
          if (watch.on_restart) watch.on_restart(restart);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
      }
    }).detach();
  });
}

}  // namespace platform
