/*
 * Turns a client's file name into a place under the configured upload or temporary picture folder,
 * tells which folder such a place lies in, and unlinks regular files; callers resolve first, then
 * judge or delete the result.
 */
#include "app/service/common/stored_files.h"

#include <unistd.h>

#include <string>
#include <system_error>

#include "config/config.h"
#include "framework/http/static_files.h"

namespace service {

namespace fs = std::filesystem;

common::Result<StoredFile> ResolveStoredFile(std::string_view filename) {
  if (filename.empty()) return common::MakeError(std::string(kEmptyFileName));
  auto normalized = NormalizeStoredPath(filename);
  // A refusal from the cleaning passes through unchanged.
  if (!normalized.ok()) return std::move(normalized).TakeError();
  const auto& zdsoft = config::Data().zdsoft;
  return BuildUploadFilePath(*normalized, {zdsoft.up_files_path, zdsoft.temp_pic_path});
}

bool IsBackupFile(const StoredFile& file) { return http::IsInsideBackupFolder(file.place); }

bool IsContractAttachment(const StoredFile& file) {
  return http::IsInsideFolder(file.place,
                              FolderOfSetting(config::Data().zdsoft.up_files_path) / "Contract");
}

bool IsRegularFile(const fs::path& place) {
  // The error_code overload does not throw: a place that is missing or cannot be examined counts
  // as not regular.
  std::error_code ec;
  return fs::is_regular_file(place, ec);
}

common::Status DeleteStoredFile(const StoredFile& file) {
  if (!IsRegularFile(file.place)) return common::MakeError(std::string(kFileMissing));
  // unlink, unlike remove, never takes a folder that took the file's place meanwhile.
  if (::unlink(file.place.c_str()) != 0) return common::MakeError(std::string(kDeleteFailed));
  return common::Ok();
}

}  // namespace service
