#pragma once
// The compiled web client, built into the executable (cmake/webfs.cmake) and read-only at run
// time. Names are relative to the client folder ("index.html", "static/js/app.js").

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace http {

class WebFs {
 public:
  // The tree built into this executable; an error when the build found no client folder.
  static common::Result<const WebFs*> Embedded();

  // A tree over the given names and contents, which must outlive it (tests).
  explicit WebFs(std::map<std::string, std::string_view, std::less<>> files)
      : files_(std::move(files)) {}

  // The contents of a file; nothing for a missing name or a folder.
  std::optional<std::string_view> Find(std::string_view name) const;
  size_t size() const { return files_.size(); }

 private:
  std::map<std::string, std::string_view, std::less<>> files_;
};

// What the generated source provides.
namespace webfs_data {
struct File {
  const char* name;
  const unsigned char* begin;
  const unsigned char* end;
};
extern const File kFiles[];
extern const size_t kFileCount;
// False when the client folder was missing at build time.
extern const bool kFolderFound;
extern const char kFolder[];
}  // namespace webfs_data

}  // namespace http
