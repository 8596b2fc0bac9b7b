/*
 * Keeps a large request body in a nameless temporary file and hands out pieces of it by position.
 * OpenUnnamed yields the descriptor that a BodyFile then owns, and each FileRange shares that
 * BodyFile, so the descriptor closes with the last holder. Reads name their own offset and leave
 * the file's position alone, so several ranges can use one descriptor.
 */
#include "framework/http/body_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace http {

namespace {

constexpr size_t kCopyBlock = 256 * 1024;

// Copies through user space where the kernel can't (another file system, old kernels).
int CopyByReading(int from_fd, uint64_t offset, uint64_t length, int to_fd) {
  std::string block(static_cast<size_t>(std::min<uint64_t>(length, kCopyBlock)), '\0');
  while (length > 0) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(length, block.size()));
    ssize_t got = ::pread(from_fd, block.data(), want, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    // The file ends before the range does; without this the loop would spin, as length no longer
    // shrinks.
    if (got == 0) return EIO;
    for (size_t done = 0; done < static_cast<size_t>(got);) {
      ssize_t put = ::write(to_fd, block.data() + done, static_cast<size_t>(got) - done);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return errno;
      done += static_cast<size_t>(put);
    }
    offset += static_cast<uint64_t>(got);
    length -= static_cast<uint64_t>(got);
  }
  return 0;
}

}  // namespace

BodyFile::~BodyFile() {
  if (fd_ >= 0) ::close(fd_);
}

common::Result<int> BodyFile::OpenUnnamed(std::string_view dir) {
  std::string folder(dir);
  if (folder.empty()) {
    const char* env = std::getenv("TMPDIR");
    folder = env && *env ? env : "/tmp";
  }
  // A folder that could not be made shows up as mkostemp's failure below, with its errno.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  if (folder.back() != '/') folder += '/';
  std::string pattern = folder + "body_XXXXXX";
  // mkostemp writes the chosen name into pattern, so the unlink below gets the real name.
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0)
    return common::MakeError("create " + folder + "body_*: " + std::string(std::strerror(errno)));
  ::unlink(pattern.c_str());
  return fd;
}

bool FileRange::Read(std::string& out) const {
  out.resize(static_cast<size_t>(length));
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n =
        ::pread(file->fd(), out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    // out keeps its full length here, so callers clear it rather than use a partly filled result.
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

int FileRange::CopyTo(int to_fd) const {
  loff_t from = static_cast<loff_t>(offset);
  uint64_t left = length;
  while (left > 0) {
    // The kernel advances from and to_fd's own position. After 60 of 100 bytes, from is offset +
    // 60 and left is 40, so the fallback below carries on there without repeating bytes.
    ssize_t n = ::copy_file_range(file->fd(), &from, to_fd, nullptr, left, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
      return CopyByReading(file->fd(), static_cast<uint64_t>(from), left, to_fd);
    if (n < 0) return errno;
    if (n == 0) return EIO;  // the file is shorter than the range
    left -= static_cast<uint64_t>(n);
  }
  return 0;
}

}  // namespace http
