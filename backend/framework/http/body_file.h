#pragma once
// Request bodies too large to hold in memory: read into a temporary file that has no name from
// the start (unlinked as soon as it is open), so it is gone on every path, a lost client or a
// crash included. Multipart file parts of such a body are byte ranges of that file.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace http {

class BodyFile {
 public:
  // Takes ownership of fd, which is closed when the last holder goes.
  explicit BodyFile(int fd) : fd_(fd) {}
  ~BodyFile();
  BodyFile(const BodyFile&) = delete;
  BodyFile& operator=(const BodyFile&) = delete;

  int fd() const { return fd_; }

  // Opens a new file in dir ($TMPDIR or /tmp when empty; created when missing) under a unique
  // server-made name and removes the name at once.
  static common::Result<int> OpenUnnamed(std::string_view dir);

 private:
  int fd_;
};

// Bytes [offset, offset + length) of a spilled body.
struct FileRange {
  std::shared_ptr<const BodyFile> file;
  uint64_t offset = 0;
  uint64_t length = 0;

  // Reads the range whole; false when the file was cut short.
  bool Read(std::string& out) const;
  // Copies the range to the start of the open file to_fd (in the kernel where it can); the
  // error value is the system's error number.
  int CopyTo(int to_fd) const;
};

// The file parts of a spilled multipart body, by field name.
using FileParts = std::multimap<std::string, FileRange>;

// A request body that was read into a file instead of memory.
struct SpilledBody {
  std::shared_ptr<const BodyFile> file;
  uint64_t size = 0;
  FileParts parts;  // for a multipart body
};

}  // namespace http
