#include "framework/http/static_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "framework/http/content_type.h"
#include "framework/http/http_date.h"
#include "framework/http/percent_encoding.h"
#include "framework/text/split.h"

namespace http {

namespace fs = std::filesystem;

namespace {

// Relative to the working folder, so that a test of it needs no look-up of that folder.
constexpr const char* kBackupFolder = "upFiles/backup";

class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() { ::close(fd_); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::string Trim(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return "";
  size_t end = text.find_last_not_of(" \t");
  return std::string(text.substr(begin, end - begin + 1));
}

// The list's items, trimmed, without the empty ones (RFC 9110, 5.6.1).
std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> items;
  for (std::string_view piece : text::Split(text, ","))
    if (std::string item = Trim(piece); !item.empty()) items.push_back(std::move(item));
  return items;
}

bool IsWeak(std::string_view tag) { return tag.substr(0, 2) == "W/"; }
std::string_view Opaque(std::string_view tag) { return IsWeak(tag) ? tag.substr(2) : tag; }

// If-None-Match compares weakly, If-Match and If-Range strongly.
bool TagListMatches(std::string_view header, std::string_view etag, bool strong) {
  for (const std::string& item : SplitList(header)) {
    if (item == "*") return true;
    if (strong && IsWeak(item)) continue;
    if (Opaque(item) == Opaque(etag)) return true;
  }
  return false;
}

struct ByteRange {
  uint64_t start = 0;
  uint64_t length = 0;
};

enum class RangeResult { kPart, kUnsatisfiable };

// "bytes=0-99", "bytes=100-", "bytes=-100", possibly several. Satisfiable parts are kept; an
// unreadable header counts as unsatisfiable, as does one whose every part starts past the end.
RangeResult ParseRange(std::string_view header, uint64_t size, std::vector<ByteRange>& ranges) {
  constexpr std::string_view kUnit = "bytes=";
  if (header.substr(0, kUnit.size()) != kUnit) return RangeResult::kUnsatisfiable;
  bool any_part = false;
  for (const std::string& part : SplitList(header.substr(kUnit.size()))) {
    any_part = true;
    size_t dash = part.find('-');
    if (dash == std::string::npos) return RangeResult::kUnsatisfiable;
    std::string first = Trim(std::string_view(part).substr(0, dash));
    std::string last = Trim(std::string_view(part).substr(dash + 1));
    auto number = [](const std::string& text, uint64_t& out) {
      if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
      errno = 0;
      out = std::strtoull(text.c_str(), nullptr, 10);
      return errno == 0;
    };
    ByteRange range;
    if (first.empty()) {
      uint64_t suffix = 0;
      if (!number(last, suffix)) return RangeResult::kUnsatisfiable;
      if (suffix == 0) continue;
      if (suffix > size) suffix = size;
      range.start = size - suffix;
      range.length = suffix;
    } else {
      uint64_t start = 0;
      if (!number(first, start)) return RangeResult::kUnsatisfiable;
      if (start >= size) continue;
      uint64_t end = size - 1;
      if (!last.empty()) {
        uint64_t given = 0;
        if (!number(last, given) || given < start) return RangeResult::kUnsatisfiable;
        if (given < end) end = given;
      }
      range.start = start;
      range.length = end - start + 1;
    }
    if (range.length > 0) ranges.push_back(range);
  }
  if (!any_part || ranges.empty()) return RangeResult::kUnsatisfiable;
  return RangeResult::kPart;
}

std::string ETagOf(const struct stat& st) {
  char text[64];
  std::snprintf(text, sizeof(text), "\"%llx-%llx\"", static_cast<unsigned long long>(st.st_size),
                static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ULL +
                    static_cast<unsigned long long>(st.st_mtim.tv_nsec));
  return text;
}

std::string AttachmentHeader(std::string_view name) {
  bool plain = true;
  for (unsigned char c : name)
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') plain = false;
  if (plain) return "attachment; filename=\"" + std::string(name) + "\"";
  return "attachment; filename*=UTF-8''" + PercentEncode(name);
}

enum class Precondition { kPass, kNotModified, kFailed };

Precondition CheckPreconditions(const Context& ctx, std::time_t modified, const std::string& etag) {
  bool read = ctx.Method() == "GET" || ctx.Method() == "HEAD";
  std::string if_match = ctx.GetHeader("If-Match");
  if (!if_match.empty()) {
    if (!TagListMatches(if_match, etag, true)) return Precondition::kFailed;
  } else if (auto since = ParseHttpDate(ctx.GetHeader("If-Unmodified-Since"))) {
    if (modified > *since) return Precondition::kFailed;
  }
  std::string if_none_match = ctx.GetHeader("If-None-Match");
  if (!if_none_match.empty()) {
    if (TagListMatches(if_none_match, etag, false))
      return read ? Precondition::kNotModified : Precondition::kFailed;
  } else if (read) {
    if (auto since = ParseHttpDate(ctx.GetHeader("If-Modified-Since")); since && modified <= *since)
      return Precondition::kNotModified;
  }
  return Precondition::kPass;
}

// A Range header counts unless If-Range names another version of the file.
bool RangeApplies(const Context& ctx, std::time_t modified, const std::string& etag) {
  std::string if_range = Trim(ctx.GetHeader("If-Range"));
  if (if_range.empty()) return true;
  if (if_range.front() == '"' || IsWeak(if_range)) return !IsWeak(if_range) && if_range == etag;
  auto date = ParseHttpDate(if_range);
  return date && *date == modified;
}

std::string ChooseContentType(const Context& ctx, const fs::path& file, int fd) {
  std::string current = HeaderValue(ctx.response().headers, "Content-Type");
  if (!current.empty()) return current;
  std::string name = file.filename().string();
  if (HasKnownExtension(name)) return ContentTypeByExt(name);
  char head[512];
  ssize_t got = ::pread(fd, head, sizeof(head), 0);
  return SniffContentType(std::string_view(head, got > 0 ? static_cast<size_t>(got) : 0));
}

void SendPart(Context& ctx, int status, const std::string& content_type,
              std::shared_ptr<OpenFile> file, uint64_t start, uint64_t length) {
  int fd = file->fd();
  ctx.DataFromFile(status, content_type, std::move(file), fd, start, static_cast<size_t>(length));
}

struct Opened {
  std::shared_ptr<OpenFile> file;
  struct stat st;
};

// The file when it can be opened and is a regular file. O_NONBLOCK keeps a named pipe from
// holding the worker; it changes nothing for regular files.
std::optional<Opened> OpenRegularFile(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  Opened opened{std::make_shared<OpenFile>(fd), {}};
  if (::fstat(fd, &opened.st) != 0 || !S_ISREG(opened.st.st_mode)) return std::nullopt;
  return opened;
}

// Whether a file whose type can carry script is opened as an inert, sandboxed document.
enum class ScriptPolicy { kAsIs, kSandbox };

void SendOpenFile(Context& ctx, const Opened& opened, const fs::path& file,
                  std::optional<std::string> download_name, ScriptPolicy policy) {
  const struct stat& st = opened.st;
  const int fd = opened.file->fd();
  std::shared_ptr<OpenFile> open_file = opened.file;

  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const std::time_t modified = st.st_mtim.tv_sec;
  const std::string etag = ETagOf(st);
  const std::string content_type = ChooseContentType(ctx, file, fd);
  if (modified > 0) ctx.SetHeader("Last-Modified", FormatHttpDate(modified));
  ctx.SetHeader("ETag", etag);
  // An uploaded page or picture with script must not run it in the application's origin.
  // Images and PDFs stay as they are: a sandboxed PDF does not display in common browsers.
  if (policy == ScriptPolicy::kSandbox && CanCarryScript(content_type))
    ctx.SetHeader("Content-Security-Policy", "sandbox");

  switch (CheckPreconditions(ctx, modified, etag)) {
    case Precondition::kNotModified:
      ctx.response().headers.erase("Content-Type");
      ctx.AbortWithStatus(304);
      return;
    case Precondition::kFailed:
      ctx.AbortWithStatus(412);
      return;
    case Precondition::kPass:
      break;
  }

  ctx.SetHeader("Accept-Ranges", "bytes");
  if (download_name) ctx.SetHeader("Content-Disposition", AttachmentHeader(*download_name));

  std::string range_header = ctx.GetHeader("Range");
  if (!range_header.empty() && RangeApplies(ctx, modified, etag)) {
    std::vector<ByteRange> ranges;
    if (ParseRange(range_header, size, ranges) == RangeResult::kUnsatisfiable) {
      ctx.SetHeader("Content-Range", "bytes */" + std::to_string(size));
      ctx.AbortWithStatus(416);
      return;
    }
    // Several parts are answered with the whole file, which the standard allows and which
    // spares a multipart body.
    if (ranges.size() == 1) {
      const ByteRange& range = ranges.front();
      ctx.SetHeader("Content-Range", "bytes " + std::to_string(range.start) + "-" +
                                         std::to_string(range.start + range.length - 1) + "/" +
                                         std::to_string(size));
      SendPart(ctx, 206, content_type, std::move(open_file), range.start, range.length);
      return;
    }
  }
  SendPart(ctx, 200, content_type, std::move(open_file), 0, size);
}

struct Stat {
  dev_t dev;
  ino_t ino;
  bool operator==(const Stat&) const = default;
};

std::optional<Stat> StatOf(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return Stat{st.st_dev, st.st_ino};
}

// True when the canonical path place names a folder that holds the canonical path inner.
bool IsProperAncestorPath(const std::string& place, const std::string& inner) {
  if (place.size() >= inner.size() || inner.compare(0, place.size(), place) != 0) return false;
  return place.back() == '/' || inner[place.size()] == '/';
}

// The backup folder's canonical path, kept per worker thread while it still names the folder
// whose identity is target; empty when it can't be worked out.
std::string CanonicalBackupPath(const Stat& target) {
  thread_local std::string cached;
  if (!cached.empty() && StatOf(cached) == target) return cached;
  std::error_code error;
  fs::path real = fs::canonical(kBackupFolder, error);
  cached = !error && StatOf(real) == target ? real.string() : "";
  return cached;
}

// True when real (a path without links) or one of its parent folders is target, whose canonical
// path is target_path when known. The folders that hold target_path are skipped: a folder never
// holds itself, and on a request's path most of the parents are such folders.
bool HasAncestor(const fs::path& real, const Stat& target, const std::string& target_path) {
  for (fs::path place = real;; place = place.parent_path()) {
    const std::string& text = place.native();
    if (!target_path.empty() && text == target_path) return true;
    if (target_path.empty() || !IsProperAncestorPath(text, target_path)) {
      if (StatOf(place) == target) return true;
    }
    if (place == place.root_path() || place.empty()) return false;
  }
}

// The backup test for a file already open: where the kernel says the open file lies, so the
// file that is checked is the file that is sent. Without /proc the path itself is checked.
bool IsOpenFileInsideBackupFolder(int fd, const fs::path& file) {
  auto target = StatOf(kBackupFolder);
  if (!target) return false;
  char link[64];
  std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
  // readlink itself, not std::filesystem's, which stats the link first on every request.
  char real[PATH_MAX];
  ssize_t length = ::readlink(link, real, sizeof(real));
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof(real)) || real[0] != '/')
    return IsInsideFolder(file, BackupFolder());
  return HasAncestor(fs::path(std::string(real, static_cast<size_t>(length))).parent_path(),
                     *target, CanonicalBackupPath(*target));
}

void NotFound(Context& ctx) { ctx.AbortWithStatus(404); }

Handler StaticFolderHandler(fs::path folder) {
  return [folder = std::move(folder)](Context& ctx) {
    std::string rest = ctx.Param("filepath");
    // A closing "/" names a folder, which is never listed.
    if (rest.empty() || rest.back() == '/') return NotFound(ctx);
    std::string clean = CleanUrlPath(rest);
    if (clean == "/") return NotFound(ctx);
    fs::path file = folder / clean.substr(1);
    auto opened = OpenRegularFile(file);
    if (!opened || IsOpenFileInsideBackupFolder(opened->file->fd(), file)) return NotFound(ctx);
    SendOpenFile(ctx, *opened, file, std::nullopt, ScriptPolicy::kSandbox);
  };
}

struct StaticValue {
  std::string prefix;
  fs::path folder;
};

common::Result<StaticValue> CheckStaticValue(std::string_view key, std::string_view value) {
  std::string name = "zdsoft." + std::string(key);
  if (value.find_first_of(":*") != std::string_view::npos)
    return common::MakeError("静态文件夹 " + name + " 的值 \"" + std::string(value) +
                             "\" 含有 \":\" 或 \"*\"，不能用作路由");
  std::string prefix = CleanUrlPath("/" + std::string(value));
  if (prefix == "/")
    return common::MakeError("静态文件夹 " + name + " 的值 \"" + std::string(value) +
                             "\" 为空或指向网站根目录，不能用作路由");
  return StaticValue{prefix, fs::absolute(fs::path(std::string(value)))};
}

}  // namespace

fs::path BackupFolder() {
  std::error_code error;
  fs::path work = fs::current_path(error);
  return (error ? fs::path(".") : work) / kBackupFolder;
}

bool IsInsideFolder(const fs::path& file, const fs::path& folder) {
  auto target = StatOf(folder);
  if (!target) return false;
  std::error_code error;
  fs::path real = fs::weakly_canonical(fs::absolute(file, error), error);
  if (error) return true;
  fs::path folder_real = fs::canonical(folder, error);
  std::string folder_path = !error && StatOf(folder_real) == target ? folder_real.string() : "";
  return HasAncestor(real, *target, folder_path);
}

bool IsInsideBackupFolder(const fs::path& file) { return IsInsideFolder(file, BackupFolder()); }

std::string CleanUrlPath(std::string_view path) {
  std::vector<std::string_view> kept;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (!segment.empty() && segment != ".") {
      kept.push_back(segment);
    }
    start = end + 1;
  }
  std::string out;
  for (std::string_view segment : kept) {
    out += '/';
    out += segment;
  }
  return out.empty() ? "/" : out;
}

common::Status ServeFile(Context& ctx, const fs::path& file,
                         std::optional<std::string> download_name) {
  auto opened = OpenRegularFile(file);
  if (!opened) return common::MakeError("文件不存在");
  SendOpenFile(ctx, *opened, file, std::move(download_name), ScriptPolicy::kAsIs);
  return common::Ok();
}

common::Status AddStaticFolders(Engine& engine, std::string_view up_files_path,
                                std::string_view temp_pic_path) {
  auto up_files = CheckStaticValue("upFilesPath", up_files_path);
  if (!up_files.ok()) return std::move(up_files).TakeError();
  auto temp_pic = CheckStaticValue("tempPicPath", temp_pic_path);
  if (!temp_pic.ok()) return std::move(temp_pic).TakeError();
  if (up_files->prefix == temp_pic->prefix)
    return common::MakeError("静态文件夹 zdsoft.upFilesPath 与 zdsoft.tempPicPath 指向同一路由 " +
                             up_files->prefix);

  for (const char* base : {"", "/api"}) {
    for (const StaticValue* value : {&*up_files, &*temp_pic}) {
      std::string pattern = base + value->prefix + "/*filepath";
      for (const char* method : {"GET", "HEAD"})
        RETURN_IF_ERROR(engine.HandleQuick(method, pattern, {StaticFolderHandler(value->folder)}));
    }
  }
  return common::Ok();
}

}  // namespace http
