#pragma once
// Where a stored-file path of the client ("/upFiles/avatar/x.png", "tempPic\\y.jpg") lies on
// disk. The client writes these paths by Windows rules, so both "\\" and "/" separate segments,
// and drive letters and network paths are refused on every platform.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace service {

inline constexpr std::string_view kIllegalFilePath = "非法文件路径";

// Lexical cleaning by Windows rules, written with "/": separators collapse, "." and ".." resolve
// ("..": never above the root of a rooted path), and a drive letter ("C:") or a network volume
// ("//host/share") stays in front. An empty result is ".".
std::string CleanWindowsPath(std::string_view path);

// The cleaned stored path without its leading "/", accepted only when its first segment is
// "upFiles" or "tempPic" (exact case). Control characters, ":" (drive letters, alternate
// streams), network paths and paths that climb out of their first segment give kIllegalFilePath.
common::Result<std::string> NormalizeStoredPath(std::string_view filename);

// The two configured folders the stored paths map to.
struct StoredFolders {
  std::string up_files_path;  // zdsoft.upFilesPath, e.g. "upFiles/"
  std::string temp_pic_path;  // zdsoft.tempPicPath, e.g. "tempPic/"
};

// The folder a setting names, cleaned like a stored path without one trailing separator
// ("./upFiles/" and "upFiles\\" both give "upFiles").
std::filesystem::path FolderOfSetting(std::string_view setting);

struct StoredFile {
  std::filesystem::path root;   // the configured folder F of the path's first segment
  std::filesystem::path place;  // F itself or a place below it
};

// Maps a normalised path below its configured folder: a leading "F/" is dropped (so the default
// settings give upFiles/backup/x for "upFiles/backup/x"), otherwise the whole path is joined
// below F. A place that is not F or below it, also after following links, gives
// kIllegalFilePath.
common::Result<StoredFile> BuildUploadFilePath(std::string_view normalized,
                                               const StoredFolders& folders);

// True when something (a file or a folder) can be examined at place; false on any failure.
bool FileExists(const std::filesystem::path& place);

}  // namespace service
