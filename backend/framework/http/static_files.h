#pragma once
// Files from disk: the two static folders (uploads and temporary pictures), the backup folder
// that is never served from them, and the file sender that the download endpoint shares.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "framework/http/context.h"
#include "framework/http/engine.h"
#include "framework/http/percent_encoding.h"
#include "platform/result.h"

namespace http {

// The folder of the database dumps, "upFiles/backup" below the working folder, whatever the
// configured upload folder is.
std::filesystem::path BackupFolder();

// True when file is the backup folder or lies anywhere below it, judged by where the file really
// is (symbolic links resolved, folders compared by device and inode), so that no spelling of the
// path ("upFiles/./backup", "upFiles//backup", a link named "BACKUP" ...) gets past it. A missing
// backup folder holds nothing. When the file's place can't be worked out the answer is true.
bool IsInsideBackupFolder(const std::filesystem::path& file);
// The same test against any folder.
bool IsInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder);

// Sends a regular file as the answer to a GET or HEAD: "Last-Modified", "ETag" and
// "Accept-Ranges"; If-Match / If-Unmodified-Since (412), If-None-Match / If-Modified-Since (304);
// a single byte range ("Range: bytes=...", honouring If-Range) as 206, an unsatisfiable one as
// 416, several ranges as the whole file. The media type is a "Content-Type" already set on the
// answer, else the one for the name's extension, else one judged from the first bytes. With
// download_name the answer is an attachment of that name. The body is read from disk while it is
// sent. An error (the file can't be opened or is no regular file) leaves the answer unwritten.
common::Status ServeFile(Context& ctx, const std::filesystem::path& file,
                         std::optional<std::string> download_name = std::nullopt);

// Cleans a URL path as a rooted path: empty and "." segments dropped, ".." removing the segment
// before it but never climbing above the root, no closing "/" ("/a//b/../c/" gives "/a/c").
std::string CleanUrlPath(std::string_view path);

// Adds the GET and HEAD routes of the two static folders, each at "/" + its value and again at
// "/api/" + its value (cleaned as URL paths; "upFiles/" gives /upFiles/ and /api/upFiles/), in
// that order. A value that is empty or cleans to the site root, holds ":" or "*", or equals the
// other value stops with an error. Folders are taken relative to the working folder; a missing
// folder is no error (its requests are answered 404). Nothing in the backup folder is served, and
// a folder is never listed (404, empty body).
common::Status AddStaticFolders(Engine& engine, std::string_view up_files_path,
                                std::string_view temp_pic_path);

}  // namespace http
