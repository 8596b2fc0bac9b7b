#pragma once
// Files that live for one request: unique server-made names, removed on every path.
//
//   auto stored = upload::StoreFormFile(ctx, "file");   // into zdsoft.tempPath
//   if (!stored.ok()) return Fail(stored.error());
//   auto book = excel::Workbook::Open(stored->path());
//   ...                                                  // the file goes when `stored` does

#include <string>
#include <string_view>

#include "framework/http/context.h"
#include "platform/result.h"

namespace upload {

class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  ~TempFile() { Remove(); }

  // Creates an empty file named prefix + six random characters + suffix inside dir (created
  // when missing; empty means the working folder). The name is claimed atomically, so
  // concurrent requests never share one.
  static common::Result<TempFile> Create(std::string_view dir, std::string_view prefix,
                                         std::string_view suffix);
  // The same in the system's temporary folder ($TMPDIR, else /tmp).
  static common::Result<TempFile> CreateInSystemTemp(std::string_view prefix,
                                                     std::string_view suffix);

  const std::string& path() const { return path_; }
  bool empty() const { return path_.empty(); }

  // Replaces the file's content.
  common::Status Write(std::string_view content) const;
  // Removes the file now; a failure to remove is ignored.
  void Remove();
  // Forgets the file without removing it (it was moved elsewhere).
  void Release() { path_.clear(); }

 private:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// The system's temporary folder with a trailing "/".
std::string SystemTempDir();

// Stores content in a new temp file inside dir (see TempFile::Create).
common::Result<TempFile> StoreTempFile(std::string_view dir, std::string_view content,
                                       std::string_view suffix = ".xlsx");

// Stores the uploaded file of a multipart field inside zdsoft.tempPath for the request; the
// client's file name plays no part in the path. No such field: "http: no such file".
common::Result<TempFile> StoreFormFile(const http::Context& ctx, std::string_view field = "file");

// The extension of a client's file name, dot included (".xlsx"): from its last path element,
// cut at both "/" and "\\". Empty when that element has none, or when the extension holds
// anything but ASCII letters and digits or is longer than 16 of them.
std::string ClientFileExtension(std::string_view file_name);

// StoreFormFile, with the extension of the client's file name (ClientFileExtension) kept on the
// server-made name; nothing else of the client's name reaches the path.
common::Result<TempFile> StoreFormFileWithClientExtension(const http::Context& ctx,
                                                          std::string_view field = "file");

}  // namespace upload
