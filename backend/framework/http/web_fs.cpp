/*
 * Presents the client bytes linked into the executable as one name-to-view map, built on the first
 * call and shared by later ones.
 */
#include "framework/http/web_fs.h"

namespace http {

common::Result<const WebFs*> WebFs::Embedded() {
  static const WebFs tree = [] {
    std::map<std::string, std::string_view, std::less<>> files;
    for (size_t i = 0; i < webfs_data::kFileCount; ++i) {
      const auto& file = webfs_data::kFiles[i];
      // Only the view is stored; a repeated name would keep its first entry.
      files.emplace(file.name, std::string_view(reinterpret_cast<const char*>(file.begin),
                                                static_cast<size_t>(file.end - file.begin)));
    }
    return WebFs(std::move(files));
  }();
  if (!webfs_data::kFolderFound)
    return common::MakeError(std::string("加载前端资源失败: 构建时未找到 ") + webfs_data::kFolder);
  return &tree;
}

// The map's transparent comparator lets a view be looked up directly.
std::optional<std::string_view> WebFs::Find(std::string_view name) const {
  auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

}  // namespace http
