/*
 * Stores one uploaded file on the local disk and reports where it lies and which address serves
 * it. New builds the Config from the application settings and lets the options change it,
 * FileFromPart turns a multipart part into the File handed to SetFile, and Save checks that file
 * before SaveToLocal writes it. SetFile has to come before Save, which otherwise answers with an
 * error. Failures of the operating system travel back as errors built by FsError.
 */
#include "common/upload/upload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "config/config.h"

namespace upload {

namespace {

// Operating system error texts in the usual lower-case form: "open x: permission denied".
common::Error FsError(std::string_view op, const std::string& path, int err) {
  std::string why = std::strerror(err);
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
  return common::MakeError(std::string(op) + " " + path + ": " + why);
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Extensions that belong to each accepted media type.
bool ExtensionFitsType(std::string_view type, std::string_view extension) {
  // Lowering lets "photo.JPG" pass as image/jpeg; the type itself is compared as sent, case
  // included.
  std::string ext = Lower(extension);
  if (type == "image/jpeg" || type == "image/jpg") return ext == "jpg" || ext == "jpeg";
  if (type == "image/png") return ext == "png";
  if (type == "image/svg+xml") return ext == "svg";
  // A type without a case above fits no extension, so a new type given to SetLimitType needs its
  // own case here.
  return false;
}

std::string LocalStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills our own struct, so concurrent requests do not share the static buffer of
  // localtime.
  localtime_r(&now, &local);
  char buf[32];
  size_t n = std::strftime(buf, sizeof(buf), "%Y%m%d%H%M%S", &local);
  return std::string(buf, n);
}

// mkdir -p with mode 0755 for every folder it makes.
common::Status MakeFolders(const std::string& path) {
  std::string prefix;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    // "upFiles/avatar/" gives "upFiles", then "upFiles/avatar"; a leading "/" gives an empty
    // prefix, which is skipped.
    prefix = path.substr(0, end);
    start = end + 1;
    if (prefix.empty() || prefix == "." || prefix == "..") continue;
    // EEXIST counts as success, since a parent may already be there or a concurrent request may
    // have just made it.
    if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return FsError("mkdir", prefix, errno);
  }
  return common::Ok();
}

// 0, or the errno of the failed write.
int WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    // write may take fewer bytes than asked, so the loop drops what was taken and offers the rest
    // again.
    ssize_t n = write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    content.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

}  // namespace

UploadOption SetLimitType(std::vector<std::string> types) {
  return [types = std::move(types)](Config& config) { config.limit_type = types; };
}

Upload New(std::string_view dir_name, std::initializer_list<UploadOption> options) {
  Config config;
  config.driver = UploadLocalDriver;
  config.save_path = config::Data().zdsoft.up_files_path + std::string(dir_name) + "/";
  config.url_path = config.save_path;
  config.dir_name = dir_name;
  // Options run after the defaults are set. url_path was copied from save_path before this, so an
  // option that changes one must change the other too.
  for (const auto& option : options) option(config);
  return Upload(std::move(config));
}

File FileFromPart(const http::FormPart& part) {
  File file;
  file.file_name = part.filename;
  file.file_type = part.content_type;
  if (!part.content_type.empty()) file.file_header.emplace("Content-Type", part.content_type);
  file.file_content = part.content;
  return file;
}

common::Result<upload::Result> Upload::Save() const {
  const auto& zdsoft = config::Data().zdsoft;
  // Checked before anything is written, so a missing domain leaves no stored file without an
  // address.
  if (zdsoft.domain.empty()) return common::MakeError("未找到域名，无法生成访问地址");
  std::string base = (zdsoft.ssl ? "https://" : "http://") + zdsoft.domain;
  if (!file_ || file_->file_content.empty()) return common::MakeError("上传文件数据不全，无法保存");

  // The last dot decides: "a.tar.gz" gives "gz". A name that ends in a dot is refused like one
  // without any.
  size_t dot = file_->file_name.rfind('.');
  if (dot == std::string::npos || dot + 1 == file_->file_name.size())
    return common::MakeError("文件缺少后缀");
  std::string extension = file_->file_name.substr(dot + 1);

  if (config_.limit_size > 0 && file_->file_size > 0 && file_->file_size > config_.limit_size)
    return common::MakeError("文件大小超出限制");
  if (!config_.limit_type.empty()) {
    // The declared type must be listed and the extension must fit that very type: "a.jpg" sent as
    // image/png is refused even when both image types are listed.
    bool accepted = !file_->file_type.empty() &&
                    std::find(config_.limit_type.begin(), config_.limit_type.end(),
                              file_->file_type) != config_.limit_type.end() &&
                    ExtensionFitsType(file_->file_type, extension);
    if (!accepted) return common::MakeError("文件格式不合法");
  }

  auto stored = SaveToLocal(LocalStamp(), extension);
  if (!stored.ok()) return std::move(stored).TakeError();

  upload::Result result;
  result.original_name = file_->file_name;
  result.file_name = *stored;
  result.file_size = file_->file_size;
  result.file_type = file_->file_type;
  result.save_path = config_.save_path;
  result.url_path = config_.url_path;
  result.url = base + "/" + config_.url_path + *stored;
  return result;
}

common::Result<std::string> Upload::SaveToLocal(std::string_view stamp,
                                                std::string_view extension) const {
  const std::string& folder = config_.save_path;
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) {
    if (errno != ENOENT) return FsError("stat", folder, errno);
    RETURN_IF_ERROR(MakeFolders(folder));
  }
  // Two uploads in the same second must not share a name: O_EXCL claims it, a taken name moves
  // on to the next suffix.
  for (int attempt = 0;; ++attempt) {
    // With stamp S and extension "png" the names tried are "S.png", "S_1.png", "S_2.png" and so
    // on.
    std::string name = std::string(stamp) + (attempt ? "_" + std::to_string(attempt) : "") + "." +
                       std::string(extension);
    std::string path = folder + name;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      // Only a taken name is worth another try; the bound ends the loop after suffix 10000 with
      // the error of open.
      if (errno == EEXIST && attempt < 10000) continue;
      return FsError("open", path, errno);
    }
    int err = WriteAll(fd, file_->file_content);
    // close can report a write error that was held back; an earlier error from WriteAll takes
    // precedence.
    if (close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
      // A partly written file must not stay behind under a name that looks like a finished upload.
      unlink(path.c_str());
      return FsError("write", path, err);
    }
    return name;
  }
}

}  // namespace upload
