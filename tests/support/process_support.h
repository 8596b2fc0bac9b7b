#pragma once
// Tests that run the real executable: free ports, files, the process table, and one server
// process started in a folder of its own with its console kept in a file.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// A loopback TCP port that was free a moment ago; 0 when none could be had.
int FreePort();

std::string ReadFile(const std::filesystem::path& path);
// Writes the file anew, making its folders first.
void WriteFile(const std::filesystem::path& path, const std::string& text);

// True once the process no longer exists or is only a zombie.
bool IsGone(int pid);
// True while the process exists as a zombie: ended, and not reaped by its parent.
bool IsZombie(int pid);
// The living (non-zombie) children of a process.
std::vector<int> ChildrenOf(int parent);

// The program name of a process ("redis-server"), or empty text when it is gone.
std::string CommandOf(int pid);
// The first living child of parent whose program name starts with program, or 0.
int ChildNamed(int parent, std::string_view program);

// Polls done every 100 ms until it holds or limit has passed; gives its last answer.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);

// The executable "zdht" of a folder, started there with its console in console.log (begun anew at
// each start); killed with its process group when this ends.
class ServerProcess {
 public:
  explicit ServerProcess(std::filesystem::path dir) : dir_(std::move(dir)) {}
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // The process id, or -1 (with a test failure) when it could not be started.
  int Start();
  // The exit status once it ends within limit.
  std::optional<int> WaitExit(std::chrono::milliseconds limit);
  std::string Console() const;
  // True once the banner says it is listening.
  bool Serving() const;
  // Waits for the banner at most limit.
  bool WaitServing(std::chrono::milliseconds limit) const;
  int pid() const { return pid_; }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  int pid_ = -1;
};

}  // namespace testing_support
