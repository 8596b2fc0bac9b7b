/*
 * Turns a client's file path into a place on disk in two steps: NormalizeStoredPath refuses or
 * cleans the raw text, and BuildUploadFilePath maps the result below one of two configured
 * folders. The second step expects the first one's output, because it compares prefixes by "/" and
 * does not resolve ".." itself. Both rely on CleanWindowsPath, which works on the text alone and
 * never touches the disk.
 */
#include "app/service/common/path_rules.h"

#include <system_error>
#include <vector>

#include "framework/http/static_files.h"

namespace service {
namespace {

namespace fs = std::filesystem;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsDriveLetter(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
}

// Length of the volume in front of path ("C:", or "//host/share" of a network path).
size_t VolumeLength(std::string_view path) {
  if (IsDriveLetter(path)) return 2;
  // Exactly two leading separators mark a network path: "//h/s/x" has a volume of length 5, while
  // "///x" has none and is merely rooted.
  if (path.size() < 3 || !IsSeparator(path[0]) || !IsSeparator(path[1]) || IsSeparator(path[2]))
    return 0;
  size_t host_end = 2;
  while (host_end < path.size() && !IsSeparator(path[host_end])) ++host_end;
  // A host without a share is all volume, so nothing is left to resolve.
  if (host_end == path.size()) return host_end;
  size_t share_end = host_end + 1;
  while (share_end < path.size() && !IsSeparator(path[share_end])) ++share_end;
  return share_end;
}

bool HasControlCharacter(std::string_view text) {
  // The bytes are read as unsigned because UTF-8 bytes above 0x7f could be negative as plain char
  // and would then pass for control characters.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

bool IsAcceptedRoot(std::string_view path) {
  for (std::string_view root : {std::string_view("upFiles"), std::string_view("tempPic")}) {
    if (path == root) return true;
    // The "/" right after the root name is required, so "upFilesX/a" is not taken for "upFiles".
    if (path.size() > root.size() && path.substr(0, root.size()) == root &&
        path[root.size()] == '/')
      return true;
  }
  return false;
}

std::string TrimOneTrailingSlash(std::string_view text) {
  if (!text.empty() && IsSeparator(text.back())) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

std::string CleanWindowsPath(std::string_view path) {
  size_t volume_length = VolumeLength(path);
  std::string volume(path.substr(0, volume_length));
  for (char& c : volume)
    if (c == '\\') c = '/';
  std::string_view rest = path.substr(volume_length);
  bool rooted = !rest.empty() && IsSeparator(rest.front());

  std::vector<std::string_view> segments;
  size_t start = 0;
  // The "<=" allows one more pass at the very end, where the segment is empty and skipped; start
  // then moves past the size and ends the loop.
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string_view segment = rest.substr(start, end - start);
    if (segment == "..") {
      // A ".." removes the segment before it. With none left it is dropped in a rooted path and
      // kept in a relative one: "/a/../../b" gives "/b", "a/../../b" gives "../b".
      if (!segments.empty() && segments.back() != "..")
        segments.pop_back();
      else if (!rooted)
        segments.push_back(segment);
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }

  std::string out = volume;
  // The slash is added only when it was there, so "C:a" and "C:/a" stay different paths.
  if (rooted) out += '/';
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) out += '/';
    out += segments[i];
  }
  // Returning the literal rather than assigning it spares g++ 12 a false -Wrestrict alarm.
  if (out.empty()) return ".";
  return out;
}

common::Result<std::string> NormalizeStoredPath(std::string_view filename) {
  // ":" only ever names a drive or an alternate data stream; neither is a stored file.
  if (HasControlCharacter(filename) || filename.find(':') != std::string_view::npos ||
      VolumeLength(filename) > 0)
    return common::MakeError(std::string(kIllegalFilePath));
  std::string cleaned = CleanWindowsPath(filename);
  if (!cleaned.empty() && cleaned.front() == '/') cleaned.erase(0, 1);
  // The root is tested after cleaning, since "upFiles/../x" begins well but cleans to "x" and is
  // refused.
  if (!IsAcceptedRoot(cleaned)) return common::MakeError(std::string(kIllegalFilePath));
  return cleaned;
}

std::filesystem::path FolderOfSetting(std::string_view setting) {
  return CleanWindowsPath(TrimOneTrailingSlash(setting));
}

common::Result<StoredFile> BuildUploadFilePath(std::string_view normalized,
                                               const StoredFolders& folders) {
  std::string_view first = normalized.substr(0, normalized.find('/'));
  std::string setting;
  if (first == "upFiles")
    setting = folders.up_files_path;
  else if (first == "tempPic")
    setting = folders.temp_pic_path;
  else
    return common::MakeError(std::string(kIllegalFilePath));

  std::string root = FolderOfSetting(setting).string();
  // With the root "upFiles", "upFiles/backup/x" leaves "backup/x". With the root "data/up" nothing
  // matches, and the place becomes data/up/upFiles/backup/x.
  std::string_view remainder = normalized;
  if (remainder == root) {
    remainder = {};
  } else if (remainder.size() > root.size() && remainder.substr(0, root.size()) == root &&
             remainder[root.size()] == '/') {
    remainder.remove_prefix(root.size() + 1);
  }

  StoredFile file;
  file.root = root;
  file.place = remainder.empty() ? file.root : file.root / std::string(remainder);
  // The remainder is a cleaned relative path, so it stays below the root lexically; links on
  // disk could still lead elsewhere.
  if (!http::IsInsideFolder(file.place, file.root)) {
    std::error_code ec;
    // A folder that does not exist holds nothing to escape to.
    if (fs::exists(file.root, ec)) return common::MakeError(std::string(kIllegalFilePath));
  }
  return file;
}

bool FileExists(const fs::path& place) {
  // The error_code overload reports a denied or broken path through ec instead of throwing.
  std::error_code ec;
  fs::file_status status = fs::status(place, ec);
  return !ec && fs::exists(status);
}

}  // namespace service
