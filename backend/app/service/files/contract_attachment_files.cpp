/*
 * Carries contract attachments through their life on disk and keeps the database rows in step.
 * StoreTemporaryAttachment writes an upload into the temporary folder; once the contract has an
 * id, HandleBusinessContractAttachments copies it to the attachment folder, records a row and
 * deletes the temporary file. After rows are deleted, RemoveUnreferencedAttachmentFiles deletes
 * the files that no row names any more. Names cut from urls and stored paths must pass
 * IsBareFileName before they are joined to a folder.
 */
#include "app/service/files/contract_attachment_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "app/service/common/stored_files.h"
#include "app/service/files/contract_service.h"
#include "common/uuid/uuid.h"
#include "config/config.h"
#include "framework/datetime/datetime.h"
#include "framework/log/log.h"

namespace service {
namespace {

namespace fs = std::filesystem;

fs::path AttachmentFolder() {
  return FolderOfSetting(config::Data().zdsoft.up_files_path) / "Contract";
}

fs::path TemporaryFolder() { return FolderOfSetting(config::Data().zdsoft.temp_pic_path); }

std::string NameAfterLastSlash(std::string_view url) {
  size_t slash = url.rfind('/');
  // A url without a slash is taken whole; one ending in a slash gives an empty name, which
  // IsBareFileName then refuses.
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

// Copies one upload into the attachment folder; false when any step fails.
bool CopyIntoAttachmentFolder(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) return false;
  // A file of the same name in the target folder is replaced. The error_code forms turn failures
  // into false instead of exceptions.
  return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

}  // namespace

bool IsBareFileName(std::string_view name) {
  // A separator or ".." could lead out of the folder the name is joined to; on Windows a colon can
  // do so as well, by naming a drive.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string_view::npos;
}

std::string AttachmentFileName(std::string_view stored_path) {
  // substr shortens to what is there, so a path shorter than the prefix simply compares unequal.
  // "/upFiles/Contract/a.pdf" gives "a.pdf", while "/upFiles/Contract/x/a.pdf" gives an empty text
  // because the rest still holds a slash.
  if (stored_path.substr(0, kAttachmentPathPrefix.size()) != kAttachmentPathPrefix) return {};
  std::string_view name = stored_path.substr(kAttachmentPathPrefix.size());
  return IsBareFileName(name) ? std::string(name) : std::string();
}

common::Status EnsureAttachmentFolder() {
  std::error_code ec;
  fs::create_directories(AttachmentFolder(), ec);
  if (ec) return common::MakeError("创建Contract目录失败: " + ec.message());
  return common::Ok();
}

common::Result<std::string> TemporaryAttachmentName(std::string_view base,
                                                    std::string_view extension) {
  auto random = uuid::New();
  if (!random.ok()) return std::move(random).TakeError();
  std::string hex = *random;
  std::erase(hex, '-');
  // The layout is spelled as the reference time 2006-01-02 15:04:05, not with letters. Base "plan"
  // and extension ".pdf" give a name such as "plan_20240510093000_1a2b3c4d.pdf".
  return std::string(base) + "_" + datetime::Datetime::Now().Format("20060102150405") + "_" +
         hex.substr(0, 8) + std::string(extension);
}

common::Result<std::string> StoreTemporaryAttachment(std::string_view client_name,
                                                     std::string_view content) {
  // Both separators count, since the client may run on another system than the server.
  size_t cut = client_name.find_last_of("/\\");
  std::string_view name = cut == std::string_view::npos ? client_name : client_name.substr(cut + 1);
  size_t dot = name.rfind('.');
  // The last dot needs something after it: "scan" and "scan." are refused, and "a.tar.gz" splits
  // into "a.tar" and ".gz".
  if (dot == std::string_view::npos || dot + 1 == name.size())
    return common::MakeError("文件缺少后缀");
  auto stored_name = TemporaryAttachmentName(name.substr(0, dot), name.substr(dot));
  if (!stored_name.ok()) return std::move(stored_name).TakeError();

  const fs::path folder = TemporaryFolder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return common::MakeError("创建附件保存临时目录失败: " + ec.message());
  std::ofstream out(folder / *stored_name, std::ios::binary | std::ios::trunc);
  if (out) out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Closing flushes the buffered bytes, so a full disk shows in the stream state before success is
  // reported. An earlier failure skips this step and is caught by the same test below.
  if (out) out.close();
  if (!out) return common::MakeError("保存附件失败: " + std::string(std::strerror(errno)));
  // The folder setting "." gives the bare name. HandleBusinessContractAttachments looks only at
  // the part after the last slash, so it accepts both forms.
  return folder == "." ? *stored_name : folder.string() + "/" + *stored_name;
}

common::Status HandleBusinessContractAttachments(dal::Executor& db, int64_t contract_id,
                                                 const std::vector<std::string>& urls) {
  RETURN_IF_ERROR(EnsureAttachmentFolder());
  for (const std::string& url : urls) {
    std::string name = NameAfterLastSlash(url);
    if (!IsBareFileName(name)) continue;
    fs::path from = TemporaryFolder() / name;
    // Copying and deleting, unlike a rename, also works when the two folders lie on different file
    // systems.
    if (!CopyIntoAttachmentFolder(from, AttachmentFolder() / name)) continue;
    // The row comes after the copy, so no row is made for an upload that could not be copied.
    auto saved =
        SaveBusinessContractAttachment(db, contract_id, std::string(kAttachmentPathPrefix) + name);
    if (!saved.ok()) logging::Line("--保存附件记录失败: " + saved.error());
    std::error_code ec;
    // remove gives false without an error when the file is already gone; that case is logged too.
    if (!fs::remove(from, ec) || ec) logging::Line("--删除临时文件失败: " + ec.message());
  }
  return common::Ok();
}

common::Status SaveBusinessContractAttachment(dal::Executor& db, int64_t contract_id,
                                              const std::string& file_path) {
  auto created = ContractService(db).CreateContractAttachment(contract_id, file_path);
  if (!created.ok()) return common::MakeError("插入数据库失败: " + created.error());
  return common::Ok();
}

void RemoveUnreferencedAttachmentFiles(dal::Executor& db, const std::vector<std::string>& paths) {
  ContractService service(db);
  // The set drops repeated paths, so each file is counted and removed once.
  for (const std::string& path : std::set<std::string>(paths.begin(), paths.end())) {
    std::string name = AttachmentFileName(path);
    if (name.empty()) continue;
    auto users = service.CountContractAttachmentsByPath(path);
    // Without a count nobody knows whether the file is still in use, so it stays.
    if (!users.ok()) {
      logging::Line("--删除附件文件失败: " + users.error());
      continue;
    }
    if (*users > 0) continue;
    StoredFile file{FolderOfSetting(config::Data().zdsoft.up_files_path),
                    AttachmentFolder() / name};
    if (!IsContractAttachment(file)) continue;
    if (auto removed = DeleteStoredFile(file); !removed.ok())
      logging::Line("--删除附件文件失败: " + removed.error());
  }
}

}  // namespace service
