#pragma once
// Storing one uploaded file below the upload folder (zdsoft.upFilesPath), named by the local time
// to the second, and telling where it lies and under which address the static folder serves it.
//
//   upload::Upload up = upload::New("avatar", {upload::SetLimitType({"image/jpeg", "image/png"})});
//   up.SetFile(upload::FileFromPart(*ctx.FormFile("avatarfile")));
//   auto saved = up.Save();   // saved->url_path + saved->file_name: "upFiles/avatar/2024...png"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/http/message.h"
#include "platform/result.h"

namespace upload {

inline constexpr std::string_view UploadLocalDriver = "local";

// Where and what may be stored (not the application configuration).
struct Config {
  std::string driver;
  std::string save_path;                // zdsoft.upFilesPath + dir_name + "/"
  std::string url_path;                 // the same text, the path of the file's address
  int64_t limit_size = 0;               // bytes; 0: no limit
  std::vector<std::string> limit_type;  // accepted media types; empty: any
  std::string dir_name;
};

struct File {
  std::string file_name;  // as the browser sent it
  int64_t file_size = 0;  // 0: not given
  std::string file_type;  // the part's own Content-Type
  std::multimap<std::string, std::string> file_header;
  std::string file_content;
};

// What a successful Save reports.
struct Result {
  std::string original_name;
  std::string file_name;  // the stored name
  int64_t file_size = 0;
  std::string file_type;
  std::string save_path;
  std::string url_path;
  std::string url;  // scheme, domain, "/", url_path and the stored name
};

using UploadOption = std::function<void(Config&)>;

// Accepts only parts declared with one of these media types (and an extension of that type).
UploadOption SetLimitType(std::vector<std::string> types);

class Upload {
 public:
  explicit Upload(Config config) : config_(std::move(config)) {}

  const Config& config() const { return config_; }
  void SetFile(File file) { file_ = std::move(file); }

  // Checks the file and stores it; the failure texts are the ones the caller answers with.
  common::Result<upload::Result> Save() const;

 private:
  // Creates save_path when missing and writes the content under a name that no earlier upload
  // holds (the time stamp, then "_1", "_2", ... before the extension when it is taken).
  common::Result<std::string> SaveToLocal(std::string_view stamp, std::string_view extension) const;

  Config config_;
  std::optional<File> file_;
};

// A new upload into the sub-folder dir_name of zdsoft.upFilesPath, with the options applied in
// order.
Upload New(std::string_view dir_name, std::initializer_list<UploadOption> options = {});

// The File of a multipart part: name, declared type and content.
File FileFromPart(const http::FormPart& part);

}  // namespace upload
