#pragma once
// The stored files that the common endpoints check, hand out and delete: the path rule applied
// to the client's "filename" and the two folders of the configuration, and which places need
// more than a sign-in.

#include <filesystem>
#include <string_view>

#include "app/service/common/path_rules.h"
#include "platform/result.h"

namespace service {

inline constexpr std::string_view kEmptyFileName = "文件名不能为空";
inline constexpr std::string_view kFileMissing = "文件不存在";
inline constexpr std::string_view kDeleteFailed = "删除文件失败";
// Who may hand out or delete a database backup.
inline constexpr std::string_view kBackupPermission = "database:databackup:view";

// The path rule against the loaded configuration: kEmptyFileName for an empty text,
// kIllegalFilePath for anything outside the upload and temporary picture folders.
common::Result<StoredFile> ResolveStoredFile(std::string_view filename);

// Inside the database backup folder, wherever the path says it is.
bool IsBackupFile(const StoredFile& file);

// Inside the contract attachment folder ("Contract" below the upload folder), whose files
// belong to their contracts and go only with them.
bool IsContractAttachment(const StoredFile& file);

bool IsRegularFile(const std::filesystem::path& place);

// Removes a regular file: kFileMissing for anything else, kDeleteFailed when the system refuses.
common::Status DeleteStoredFile(const StoredFile& file);

}  // namespace service
