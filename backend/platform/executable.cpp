/*
 * Finds the running program through the kernel's /proc/self/exe link, and its folder by cutting
 * off the last path component; a failed link read is passed on as an error.
 */
#include "platform/executable.h"

#include <filesystem>
#include <system_error>

namespace platform {

common::Result<std::string> ExecutablePath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return common::MakeError("readlink /proc/self/exe: " + error.message());
  return path.string();
}

common::Result<std::string> ExecutableDir() {
  auto path = ExecutablePath();
  if (!path.ok()) return std::move(path).TakeError();
  return std::filesystem::path(*path).parent_path().string();
}

}  // namespace platform
