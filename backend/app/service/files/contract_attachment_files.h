#pragma once
// The files behind contract attachments: an upload waits in the temporary folder
// (zdsoft.tempPicPath) until its contract is saved, then moves into the folder "Contract" of the
// upload folder and is recorded as "/upFiles/Contract/<name>".
//
// Only bare file names ever reach the disk: stored paths of any other form are neither recorded
// for copies nor removed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/dal/executor.h"
#include "platform/result.h"

namespace service {

// The fixed front of every stored attachment path.
inline constexpr std::string_view kAttachmentPathPrefix = "/upFiles/Contract/";

// Not empty, not "." or "..", and free of "/", "\\" and ":".
bool IsBareFileName(std::string_view name);

// The file name of a stored path "/upFiles/Contract/<bare name>"; empty for any other form.
std::string AttachmentFileName(std::string_view stored_path);

// Makes the attachment folder with its parents; "创建Contract目录失败: <reason>" on failure.
common::Status EnsureAttachmentFolder();

// The name under which an upload waits: the client's base name, "_", the local time as
// yyyyMMddHHmmss, "_", eight random hex digits, and the extension (with its dot).
common::Result<std::string> TemporaryAttachmentName(std::string_view base,
                                                    std::string_view extension);

// Stores an upload in the temporary folder under a new name (the client's name reduced to its
// last path element) and gives its address: the folder setting, "/" and the name. Fails with
// "文件缺少后缀", "创建附件保存临时目录失败: <reason>" or "保存附件失败: <reason>".
common::Result<std::string> StoreTemporaryAttachment(std::string_view client_name,
                                                     std::string_view content);

// Moves the listed uploads (by the name after the last "/" of each url) from the temporary
// folder into the attachment folder and records one row each for the contract. Items that are
// no bare name, are missing or cannot be copied are skipped; a failed row insert or temporary
// removal is logged. Fails only when the folder cannot be made.
common::Status HandleBusinessContractAttachments(dal::Executor& db, int64_t contract_id,
                                                 const std::vector<std::string>& urls);

// Records a row naming an already stored file; "插入数据库失败: <reason>" on failure.
common::Status SaveBusinessContractAttachment(dal::Executor& db, int64_t contract_id,
                                              const std::string& file_path);

// Removes the stored files of deleted attachment rows, each only when it has the stored form
// and no remaining row names it (copies share their source's files). Run after the delete has
// committed; failures are logged and never reported.
void RemoveUnreferencedAttachmentFiles(dal::Executor& db, const std::vector<std::string>& paths);

}  // namespace service
