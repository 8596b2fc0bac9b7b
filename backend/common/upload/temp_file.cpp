/*
 * Creates uniquely named temporary files, fills them and deletes them by the path a TempFile
 * holds. Create makes the missing folders and an empty file; the content is written later by
 * reopening that path. Uploaded form files take one of two routes, depending on whether the part
 * is held in memory or lies in a file range, and both end in a file named "import_" plus random
 * characters and an extension. System call failures become errors naming the operation, the path
 * and the reason.
 */
#include "common/upload/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "config/config.h"

namespace upload {

namespace {

std::string WithSlash(std::string_view dir) {
  std::string out(dir);
  // An empty folder stays empty, so it means the current directory and not the root "/".
  if (!out.empty() && out.back() != '/') out += '/';
  return out;
}

common::Error FsError(std::string_view op, const std::string& path, int err) {
  std::string why = std::strerror(err);
  if (!why.empty() && why[0] >= 'A' && why[0] <= 'Z')
    why[0] = static_cast<char>(why[0] - 'A' + 'a');
  return common::MakeError(std::string(op) + " " + path + ": " + why);
}

// Creates each prefix that ends before a slash, so dir needs its closing slash or the last folder
// is left out: "a/b/" makes "a", then "a/b". The search starts at 1 to pass over the leading slash
// of an absolute path.
common::Status MakeFolders(const std::string& dir) {
  for (size_t end = dir.find('/', 1); end != std::string::npos; end = dir.find('/', end + 1)) {
    std::string prefix = dir.substr(0, end);
    if (prefix == "." || prefix == "..") continue;
    if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return FsError("mkdir", prefix, errno);
  }
  return common::Ok();
}

}  // namespace

TempFile::TempFile(TempFile&& other) noexcept : path_(std::move(other.path_)) {
  // A moved-from string may still hold text; clearing it leaves one owner, so the source cannot
  // delete the file.
  other.path_.clear();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is deleted before the new path is taken over; the self-check keeps an
    // object from deleting its own file.
    Remove();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

void TempFile::Remove() {
  // An empty path means nothing is owned, which makes repeated calls harmless.
  if (path_.empty()) return;
  unlink(path_.c_str());
  path_.clear();
}

std::string SystemTempDir() {
  const char* env = std::getenv("TMPDIR");
  return WithSlash(env && *env ? env : "/tmp");
}

common::Result<TempFile> TempFile::Create(std::string_view dir, std::string_view prefix,
                                          std::string_view suffix) {
  std::string folder = WithSlash(dir);
  if (!folder.empty()) RETURN_IF_ERROR(MakeFolders(folder));
  std::string pattern = folder + std::string(prefix) + "XXXXXX" + std::string(suffix);
  // mkstemps replaces the six X's in place, so pattern then holds the real name. It needs the
  // suffix length to find them: 5 for ".xlsx".
  int fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return FsError("create", folder + std::string(prefix) + "*", errno);
  // Only the name is kept; the empty file stays on disk and reserves it.
  close(fd);
  return TempFile(std::move(pattern));
}

common::Result<TempFile> TempFile::CreateInSystemTemp(std::string_view prefix,
                                                      std::string_view suffix) {
  return Create(SystemTempDir(), prefix, suffix);
}

common::Status TempFile::Write(std::string_view content) const {
  // Without O_CREAT the file must still exist, and O_TRUNC makes a second Write replace the first
  // content.
  int fd = open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return FsError("open", path_, errno);
  int err = 0;
  while (!content.empty()) {
    // write may accept only part of the data, so the loop drops what was taken and continues; an
    // interrupted call is simply repeated.
    ssize_t n = write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    content.remove_prefix(static_cast<size_t>(n));
  }
  // close can report a delayed write error; it counts only if no earlier error was found.
  if (close(fd) != 0 && err == 0) err = errno;
  if (err != 0) return FsError("write", path_, err);
  return common::Ok();
}

common::Result<TempFile> StoreTempFile(std::string_view dir, std::string_view content,
                                       std::string_view suffix) {
  auto file = TempFile::Create(dir, "import_", suffix);
  if (!file.ok()) return file;
  RETURN_IF_ERROR(file->Write(content));
  return file;
}

std::string ClientFileExtension(std::string_view file_name) {
  constexpr size_t kMaxExtensionLetters = 16;
  // Both separators count, since a client may send a full Windows path. From "C:\docs\a.tar.gz"
  // the base is "a.tar.gz" and the result ".gz".
  const size_t slash = file_name.find_last_of("/\\");
  const std::string_view base =
      slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  const size_t dot = base.rfind('.');
  if (dot == std::string_view::npos) return "";
  const std::string_view letters = base.substr(dot + 1);
  if (letters.empty() || letters.size() > kMaxExtensionLetters) return "";
  // Only letters and digits pass, so client text cannot bring a slash or NUL into the path. The
  // cast is needed because isalnum is undefined for negative values.
  for (char c : letters)
    if (!std::isalnum(static_cast<unsigned char>(c))) return "";
  return std::string(base.substr(dot));
}

namespace {

// Stores the uploaded file of a field in zdsoft.tempPath. A part of a spilled body is copied
// from its file range, never whole through memory.
common::Result<TempFile> StoreFormPart(const http::Context& ctx, std::string_view field,
                                       bool keep_client_extension) {
  const std::string& dir = config::Data().zdsoft.temp_path;
  const http::FileRange* range = ctx.FormFileRange(field);
  // No range means the part, if there is one, is held in memory and can be stored in one go.
  if (!range) {
    const http::FormPart* part = ctx.FormFile(field);
    if (!part) return common::MakeError("http: no such file");
    return StoreTempFile(dir, part->content,
                         keep_client_extension ? ClientFileExtension(part->filename) : ".xlsx");
  }
  const std::string& client_name = ctx.request().parts.find(std::string(field))->second.filename;
  auto file = TempFile::Create(dir, "import_",
                               keep_client_extension ? ClientFileExtension(client_name) : ".xlsx");
  if (!file.ok()) return file;
  int fd = open(file->path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return FsError("open", file->path(), errno);
  // Zero means success; any other value is reported as an errno code.
  int err = range->CopyTo(fd);
  if (close(fd) != 0 && err == 0) err = errno;
  if (err != 0) return FsError("write", file->path(), err);
  return file;
}

}  // namespace

common::Result<TempFile> StoreFormFile(const http::Context& ctx, std::string_view field) {
  // The file always gets ".xlsx", whatever name the client sent.
  return StoreFormPart(ctx, field, false);
}

common::Result<TempFile> StoreFormFileWithClientExtension(const http::Context& ctx,
                                                          std::string_view field) {
  // Here the client's extension is kept, and the file has none if ClientFileExtension rejects it.
  return StoreFormPart(ctx, field, true);
}

}  // namespace upload
