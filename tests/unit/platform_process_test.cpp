/*
 * Starts real child processes and checks their streams, exit codes, signals and clean-up. Spawn
 * gives a bare process id that the test must end and wait for, while SpawnRecorded also enters the
 * child in a process-wide list that KillRecordedChildren and StopRecordedChildren empty. As that
 * list is shared by the tests, each test using it has to leave it empty. Effects that the kernel
 * brings about on its own are polled through Eventually and not expected at once.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The process id and a running number give each object its own folder, which is removed with
// everything in it at the end of the scope.
class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() /
            ("platform-test-" + std::to_string(getpid()) + "-" + std::to_string(counter_++));
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A process that has ended but not been reaped yet (a zombie) counts as gone.
bool IsRunning(int pid) {
  // The line reads like "123 (sleep) S 1 ...": the state letter stands two places after the
  // closing parenthesis. The program name may itself contain parentheses, so the last one is
  // searched for.
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // No such file, or nothing in it, means that the process is gone.
  if (stat.empty()) return false;
  auto close_paren = stat.rfind(')');
  return close_paren + 2 < stat.size() && stat[close_paren + 2] != 'Z';
}

// Waits for a condition that the kernel brings about soon (delivery of SIGKILL); the bound only
// keeps a broken build from hanging.
template <class Condition>
bool Eventually(Condition condition) {
  // Up to 1000 pauses of 10 ms, so about 10 seconds before giving up.
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  // One more look, as the condition may have come true during the last pause.
  return condition();
}

// The script is one single argument after -c, so its spaces and operators reach the shell
// untouched.
platform::SpawnOptions Shell(const std::string& script) {
  platform::SpawnOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", script};
  return options;
}

// Only stdout_path is set, yet the text written to the error stream is expected in the same file:
// without a path of its own, it follows the output. The folder is compared in canonical form
// because the temporary folder may be reached through a link.
TEST(Spawn, RunsWithRedirectedStreamsAndWorkingFolder) {
  TempDir dir;
  std::ofstream(dir.path() / "in.txt") << "from stdin\n";
  platform::SpawnOptions options = Shell("cat; pwd; echo to-stderr >&2");
  options.stdin_path = (dir.path() / "in.txt").string();
  options.stdout_path = (dir.path() / "out.txt").string();
  options.working_dir = dir.path().string();
  auto status = platform::RunAndWait(options, 30s);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(ReadFile(dir.path() / "out.txt"),
            "from stdin\n" + fs::canonical(dir.path()).string() + "\nto-stderr\n");
}

// A child ended by a signal reports 128 plus the signal number, as shells do: SIGKILL is 9, so the
// expected status is 137.
TEST(Spawn, ReportsExitStatusAndSignal) {
  struct Case {
    const char* script;
    int status;
  } cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"kill -9 $$", 128 + SIGKILL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto status = platform::RunAndWait(Shell(c.script), 30s);
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(*status, c.status);
  }
}

// The failed start must come back from Spawn itself, not as an exit status of a child that never
// became the program. The message carries both the path and the system's reason.
TEST(Spawn, MissingProgramIsAnError) {
  platform::SpawnOptions options;
  options.program = "/nonexistent/program";
  auto pid = platform::Spawn(options);
  ASSERT_FALSE(pid.ok());
  EXPECT_NE(pid.error().find("/nonexistent/program"), std::string::npos);
  EXPECT_NE(pid.error().find("No such file"), std::string::npos);
}

// The group id equals the child's own id, so the child leads its group and SignalGroup can reach
// it by that number without touching the test process.
TEST(Spawn, ChildGetsItsOwnProcessGroup) {
  platform::SpawnOptions options;
  options.program = "/bin/sleep";
  options.args = {"100"};
  auto pid = platform::Spawn(options);
  ASSERT_TRUE(pid.ok()) << pid.error();
  EXPECT_EQ(getpgid(*pid), *pid);
  platform::SignalGroup(*pid, SIGKILL);
  EXPECT_EQ(platform::WaitForExit(*pid, 30s), 128 + SIGKILL);
}

// A blocked signal mask survives both fork and exec, so Spawn has to clear it for the child. Were
// SIGTERM still blocked, sleep would run on for its 100 seconds and the wait of 30 would end
// empty.
TEST(Spawn, ChildDoesNotInheritBlockedSignals) {
  // The server blocks the stop signals for its signal waiter; its children must still obey them.
  sigset_t set, old;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, &old);
  platform::SpawnOptions options;
  options.program = "/bin/sleep";
  options.args = {"100"};
  auto pid = platform::Spawn(options);
  // Restored before the assertion, so that a failed start does not leave SIGTERM blocked for the
  // tests after this one.
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ASSERT_TRUE(pid.ok()) << pid.error();
  platform::SignalGroup(*pid, SIGTERM);
  EXPECT_EQ(platform::WaitForExit(*pid, 30s), 128 + SIGTERM);
}

// An empty result means that the time ran out, which is different from any exit status. The child
// is left running by the timeout, so the test has to kill and reap it itself.
TEST(Spawn, WaitForExitTimesOutWhileTheChildRuns) {
  platform::SpawnOptions options;
  options.program = "/bin/sleep";
  options.args = {"100"};
  auto pid = platform::Spawn(options);
  ASSERT_TRUE(pid.ok()) << pid.error();
  EXPECT_FALSE(platform::WaitForExit(*pid, 10ms).has_value());
  EXPECT_FALSE(platform::HasExited(*pid));
  platform::SignalGroup(*pid, SIGKILL);
  EXPECT_TRUE(platform::WaitForExit(*pid, 30s).has_value());
}

// The shell starts a sleep of its own and writes that process id to a file. Killing only the shell
// would leave the sleep running, so this shows that the whole group is hit.
TEST(RecordedChildren, KillLeavesNoChildOrGrandchildBehind) {
  auto sleeper = platform::SpawnRecorded([] {
    platform::SpawnOptions options;
    options.program = "/bin/sleep";
    options.args = {"100"};
    return options;
  }());
  ASSERT_TRUE(sleeper.ok()) << sleeper.error();
  TempDir dir;
  // A shell whose own child stays in its process group.
  platform::SpawnOptions nested =
      Shell("sleep 100 & echo $! > " + (dir.path() / "grandchild").string() + "; wait");
  auto shell = platform::SpawnRecorded(nested);
  ASSERT_TRUE(shell.ok()) << shell.error();
  // The shell creates the file before echo fills it, and stoi throws on an empty text, so wait for
  // content.
  ASSERT_TRUE(Eventually([&] { return !ReadFile(dir.path() / "grandchild").empty(); }));
  int grandchild = std::stoi(ReadFile(dir.path() / "grandchild"));

  // The list keeps the order in which the children were started.
  EXPECT_EQ(platform::RecordedChildren(), (std::vector<int>{*sleeper, *shell}));
  platform::KillRecordedChildren();

  EXPECT_TRUE(platform::RecordedChildren().empty());
  // With WNOHANG a living child would give 0 and an unreaped one its id; -1 means that no such
  // child is left.
  EXPECT_EQ(waitpid(*sleeper, nullptr, WNOHANG), -1) << "the child was reaped";
  EXPECT_EQ(waitpid(*shell, nullptr, WNOHANG), -1);
  // The grandchild is not a child of this process, so waitpid cannot tell about it and its state
  // is read from /proc.
  EXPECT_TRUE(Eventually([&] { return !IsRunning(grandchild); }));
}

// A forked process in the middle starts the child and ends at once, sending the child's id back
// through the pipe. The sleep must then end without anybody signalling it.
TEST(RecordedChildren, ChildDiesWithItsParent) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  pid_t middle = fork();
  ASSERT_GE(middle, 0);
  if (middle == 0) {
    platform::SpawnOptions options;
    options.program = "/bin/sleep";
    options.args = {"100"};
    auto pid = platform::Spawn(options);
    int value = pid.ok() ? *pid : -1;
    ssize_t ignored = write(pipe_fds[1], &value, sizeof value);
    (void)ignored;
    _exit(0);  // killed as hard as a crash: no clean-up runs
  }
  // With this copy of the writing end open, the read below would wait for ever if the middle
  // process ended without writing.
  close(pipe_fds[1]);
  int child = -1;
  ASSERT_EQ(read(pipe_fds[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  close(pipe_fds[0]);
  ASSERT_GT(child, 0);
  waitpid(middle, nullptr, 0);
  EXPECT_TRUE(Eventually([&] { return !IsRunning(child); }));
}

}  // namespace

namespace {

// The pause doubles from 1 second up to 30, so 16 s gives 30 s and not 32. A run of 30 seconds or
// more counts as up and takes it back to 1 s, whatever it was before; a run of 10 seconds does
// not.
TEST(RecordedChildren, RestartDelayDoublesWhileTheChildKeepsEnding) {
  const struct {
    std::chrono::milliseconds previous, ran_for, expected;
  } cases[] = {
      {0ms, 50ms, 1s},  // the first end
      {1s, 50ms, 2s},   // ended at once again
      {2s, 10s, 4s},    // ran, but not long enough to count as up
      {16s, 0ms, 30s},  // never more than 30 s
      {30s, 0ms, 30s},  //
      {30s, 30s, 1s},   // stayed up: back to the first pause
      {8s, 2min, 1s},   //
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.previous.count()) + " ms before, ran " +
                 std::to_string(c.ran_for.count()) + " ms");
    EXPECT_EQ(platform::RestartDelay(c.previous, c.ran_for), c.expected);
  }
}

// Last in this file: the watcher thread stays for the rest of the process.
TEST(RecordedChildren, AChildThatEndsIsStartedAgainUntilTheStop) {
  // The callbacks run on the watcher thread while the test reads the lists, so both sides take
  // this mutex.
  std::mutex mutex;
  std::vector<platform::ChildEnd> ends;
  std::vector<platform::ChildRestart> restarts;
  platform::WatchRecordedChildren({.on_end =
                                       [&](const platform::ChildEnd& end) {
                                         std::lock_guard lock(mutex);
                                         ends.push_back(end);
                                       },
                                   .on_restart =
                                       [&](const platform::ChildRestart& restart) {
                                         std::lock_guard lock(mutex);
                                         restarts.push_back(restart);
                                       }});
  platform::SpawnOptions options;
  options.program = "/bin/sleep";
  options.args = {"100"};
  auto first = platform::SpawnRecorded(options, "sleeper", {.restart = true, .stop_grace = 5s});
  ASSERT_TRUE(first.ok()) << first.error();

  // Sent directly and not through the platform functions, so the watcher sees an end that nobody
  // asked for.
  kill(*first, SIGKILL);
  // The restart is reported only after the first pause of 1 second, well within the 10 seconds of
  // polling.
  ASSERT_TRUE(Eventually([&] {
    std::lock_guard lock(mutex);
    return !restarts.empty();
  }));
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].pid, *first);
    EXPECT_EQ(ends[0].name, "sleeper");
    EXPECT_TRUE(ends[0].signaled);
    EXPECT_EQ(ends[0].code, SIGKILL);
    EXPECT_EQ(ends[0].restart_in, std::optional<std::chrono::milliseconds>(1s));
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_TRUE(restarts[0].error.empty()) << restarts[0].error;
    EXPECT_NE(restarts[0].pid, *first);
  }
  int second = restarts[0].pid;
  EXPECT_EQ(platform::RecordedChildren(), std::vector<int>{second});
  EXPECT_TRUE(IsRunning(second));

  // sleep ends on SIGTERM: stopped within its grace, not killed, and not started again.
  std::vector<platform::ChildStop> stops = platform::StopRecordedChildren();
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].pid, second);
  EXPECT_FALSE(stops[0].killed);
  EXPECT_EQ(waitpid(second, nullptr, WNOHANG), -1) << "reaped";
  // Longer than the first pause of 1 second, so a restart wrongly planned by the stop would have
  // shown up by now.
  std::this_thread::sleep_for(1500ms);
  std::lock_guard lock(mutex);
  EXPECT_EQ(ends.size(), 1u) << "the stop is not reported as an end";
  EXPECT_EQ(restarts.size(), 1u);
  EXPECT_TRUE(platform::RecordedChildren().empty());
}

}  // namespace
