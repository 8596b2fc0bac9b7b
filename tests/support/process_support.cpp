/*
 * Starts the server program as a separate process and watches it from outside, through /proc, its
 * exit status and its console file. ServerProcess owns one running child: Start launches it,
 * WaitServing polls the console for the startup line, and WaitExit or the destructor ends the
 * ownership. The free functions supply the polling, file access and process lookups.
 */
#include "support/process_support.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/process.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The state letter of /proc/<pid>/stat, or 0 when the process is gone.
char ProcessState(int pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The command name sits in parentheses and may itself hold spaces or ")", so the last one is the
  // marker: "42 (a) b) S 1" gives 'S'.
  size_t close_paren = stat.rfind(')');
  if (close_paren == std::string::npos || stat.size() <= close_paren + 2) return 0;
  return stat[close_paren + 2];
}

}  // namespace

int FreePort() {
  // The port stays 0 in the address, so bind lets the kernel choose and getsockname tells which.
  // The socket is closed before returning, so the number is not reserved for the caller.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  // Reads to the end of the stream rather than by file size, since /proc files report size 0. A
  // missing file gives an empty text.
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::error_code ignored;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ignored);
  std::ofstream(path, std::ios::binary) << text;
}

// A zombie counts as gone: it has exited and only waits for its parent to collect it.
bool IsGone(int pid) {
  char state = ProcessState(pid);
  return state == 0 || state == 'Z';
}

bool IsZombie(int pid) { return ProcessState(pid) == 'Z'; }

std::vector<int> ChildrenOf(int parent) {
  std::vector<int> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    // Only all-digit names in /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = ReadFile(entry.path() / "stat");
    size_t close_paren = stat.rfind(')');
    // A process may end between the listing and this read, which leaves the text empty.
    if (close_paren == std::string::npos) continue;
    std::istringstream rest(stat.substr(close_paren + 2));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent && state != 'Z') children.push_back(std::stoi(name));
  }
  return children;
}

std::string CommandOf(int pid) {
  std::string comm = ReadFile("/proc/" + std::to_string(pid) + "/comm");
  while (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return comm;
}

int ChildNamed(int parent, std::string_view program) {
  for (int child : ChildrenOf(parent))
    if (CommandOf(child).starts_with(program)) return child;
  return 0;
}

// Checks at once and then every 100 ms, with a last check after the limit, so even a limit of 0
// tests the condition once.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(100ms)) {
    if (done()) return true;
  }
  return done();
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0) {
    // Signals the whole group, so that children of the server do not outlive the test; the wait
    // then collects the process.
    platform::SignalGroup(pid_, SIGKILL);
    platform::WaitForExit(pid_, 5s);
  }
}

int ServerProcess::Start() {
  platform::SpawnOptions options;
  options.program = (dir_ / "zdht").string();
  options.working_dir = dir_.string();
  options.stdout_path = (dir_ / "console.log").string();
  // The console of this start alone: an earlier start's banner must not count.
  std::error_code ignored;
  fs::remove(options.stdout_path, ignored);
  auto pid = platform::Spawn(options);
  EXPECT_TRUE(pid.ok()) << pid.error();
  pid_ = pid.ok() ? *pid : -1;
  return pid_;
}

std::optional<int> ServerProcess::WaitExit(std::chrono::milliseconds limit) {
  auto status = platform::WaitForExit(pid_, limit);
  // Forgets the pid once the exit is collected, as the system may reuse it and the destructor
  // would kill a stranger. After a timeout it is kept.
  if (status) pid_ = -1;
  return status;
}

std::string ServerProcess::Console() const { return ReadFile(dir_ / "console.log"); }

bool ServerProcess::Serving() const {
  // Matches the server's own startup line, so a change to that text must be made here too.
  return Console().find("服务启动成功，正在监听") != std::string::npos;
}

bool ServerProcess::WaitServing(std::chrono::milliseconds limit) const {
  return WaitFor([this] { return Serving(); }, limit);
}

}  // namespace testing_support
