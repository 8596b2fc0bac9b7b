#pragma once
// Child processes: started hidden in a process group of their own and tied to this process, so
// that none outlives the server, however it ends.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace platform {

struct SpawnOptions {
  std::string program;            // path of the program (looked up in PATH when search_path)
  std::vector<std::string> args;  // arguments after the program name
  std::string working_dir;        // empty: this process's
  std::string stdin_path;         // read as standard input; empty: /dev/null when hidden
  std::string stdout_path;        // standard output and error appended here; empty: /dev/null
                                  // when hidden
  bool hidden = true;             // false: the streams not named above are shared with ours
  bool discard_stderr = false;    // standard error to /dev/null even when stdout_path is set
  bool search_path = false;
  // The child is killed (SIGKILL) when the thread that started it ends, which for the main
  // thread means when this process ends. Off only for programs that must outlive us (a browser).
  bool die_with_parent = true;
  bool new_session = false;  // setsid() instead of a plain process group of its own
};

// Starts the program and returns its process id once exec succeeded; an error names the program
// and the reason (missing file, no execute right, ...). The child's signal mask and dispositions
// are reset, and no descriptor of ours leaks into it beyond the three standard streams.
common::Result<int> Spawn(const SpawnOptions& options);

// Waits for a child of this process to end, at most timeout. Gives its exit status (128 + the
// signal number when it was killed), or nullopt on time-out.
std::optional<int> WaitForExit(int pid, std::chrono::milliseconds timeout);

// Waits for a child of this process to end, however long it takes; gives its exit status as
// WaitForExit does (-1 when it is no child of ours).
int WaitUntilExit(int pid);

// True once a child of this process has ended; it stays unreaped (its id cannot be reused), so
// that a later WaitForExit or KillRecordedChildren still finds it.
bool HasExited(int pid);

// Spawns and waits; an error when it cannot start or does not end in time (it is killed then).
common::Result<int> RunAndWait(const SpawnOptions& options, std::chrono::milliseconds timeout);

// Sends a signal to the child's whole process group.
void SignalGroup(int pid, int signal);

// How the watcher and the shutdown treat a recorded child.
struct ChildPolicy {
  // Started again with the same options when it ends while this process runs (after the
  // watcher has been started), after RestartDelay.
  bool restart = false;
  // StopRecordedChildren waits this long after SIGTERM before it sends SIGKILL; 0: SIGKILL.
  std::chrono::milliseconds stop_grace{0};
};

// The children that the shutdown must end, in start order. The name says which server a child
// is in reports ("MySQL", "Redis"); empty gives the program's file name.
void RecordChild(int pid, std::string name = "");
common::Result<int> SpawnRecorded(const SpawnOptions& options, std::string name = "",
                                  ChildPolicy policy = {});
std::vector<int> RecordedChildren();
// Kills every recorded child's process group at once (SIGKILL), reaps them and forgets them.
// Errors are ignored: a child that died by itself is simply gone.
void KillRecordedChildren();

// How StopRecordedChildren ended one child.
struct ChildStop {
  int pid = 0;
  std::string name;
  bool killed = false;  // true: it was still there after its grace and got SIGKILL
};
// Sends SIGTERM to every recorded child's process group (SIGKILL to those without a grace),
// waits for each at most its grace counted from then, kills what is left, reaps them and forgets
// them; none is started again afterwards.
std::vector<ChildStop> StopRecordedChildren();

// The pause before the next start of a child that keeps ending: 1 s after the first end, then
// twice the pause before, at most 30 s; back to 1 s once a run lasted 30 s. previous is the
// pause before the start that just ended (zero for the first start).
std::chrono::milliseconds RestartDelay(std::chrono::milliseconds previous,
                                       std::chrono::milliseconds ran_for);

// How a recorded child ended on its own.
struct ChildEnd {
  int pid = 0;
  std::string name;
  bool signaled = false;  // true: killed by signal; false: exited with status
  int code = 0;           // the signal number or the exit status
  // When it is started again (its policy says restart): the pause before that.
  std::optional<std::chrono::milliseconds> restart_in;
};

// A start again: the new process id, or the error and the pause before the next try.
struct ChildRestart {
  std::string name;
  int pid = 0;
  std::string error;
  std::chrono::milliseconds retry_in{0};
};

struct ChildWatch {
  std::function<void(const ChildEnd&)> on_end;
  std::function<void(const ChildRestart&)> on_restart;
};

// Starts, once per process, a thread that notices a recorded child ending while this process
// runs: it reaps it (no zombie stays), reports it, and starts it again when its policy says so
// (that thread lives as long as the process, so that the children it starts are tied to the
// process like the others). Children that KillRecordedChildren or StopRecordedChildren end are
// not reported.
void WatchRecordedChildren(ChildWatch watch);

}  // namespace platform
