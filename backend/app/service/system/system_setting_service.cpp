/*
 * Reads, saves and partly clears the settings row, and deletes background picture files. Each
 * service method first fetches the row through model::GetBaseSet and handles kNotFound in its own
 * way: GetInfo answers with defaults, Save inserts, ClearBackgroundImage fails. The value copy and
 * the column list of the update both go through ForEachPageValue, so they cannot drift apart. File
 * deletion ignores its own failures.
 */
#include "app/service/system/system_setting_service.h"

#include <algorithm>
#include <boost/mp11.hpp>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

#include "app/model/system/base_set.h"
#include "config/config.h"
#include "framework/dal/crud.h"
#include "framework/dal/executor.h"
#include "framework/record/record.h"

namespace service {
namespace {

namespace fs = std::filesystem;

int64_t CountRows(dal::Executor& db, std::string_view sql) {
  auto count = dal::SelectInt(db, sql, {});
  return count.ok() ? *count : 0;
}

// Calls f(column, member pointer) for each page value: every field the save request reads.
template <class F>
void ForEachPageValue(F&& f) {
  // Both field lists are walked with one index, so field i of the request must be field i of the
  // row; any other order would pair a value with the wrong column.
  const auto& request_fields = record::Fields<dto::SaveRequest>();
  const auto& row_fields = record::Fields<model::BaseSet>();
  size_t i = 0;
  boost::mp11::mp_for_each<record::MembersOf<dto::SaveRequest>>([&](auto d) {
    // A field without a JSON name is skipped, yet i still advances, or the later columns would be
    // off by one.
    if (!request_fields[i].json.empty()) f(row_fields[i].column, d.pointer);
    ++i;
  });
}

void CopyPageValues(const dto::SaveRequest& from, model::BaseSet& to) {
  ForEachPageValue([&](const std::string&, auto pointer) { to.*pointer = from.*pointer; });
}

// The columns that the settings page owns.
const std::vector<std::string>& PageColumns() {
  static const std::vector<std::string> columns = [] {
    std::vector<std::string> out;
    ForEachPageValue([&](const std::string& column, auto) { out.push_back(column); });
    return out;
  }();
  return columns;
}

// The absolute, cleaned form of a path relative to the working folder.
fs::path Resolve(const fs::path& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  // The empty path stands for failure, and DeleteBgFile then deletes nothing.
  if (error) return {};
  return absolute.lexically_normal();
}

bool StrictlyInside(const fs::path& path, const fs::path& folder) {
  // Whole path elements are compared, not characters: for the folder /up/background the file
  // /up/background/a.png leaves a.png over and passes, while /up/background2/a.png differs at the
  // third element and fails.
  auto [folder_end, path_it] =
      std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  if (folder_end != folder.end()) {
    // A folder written with a closing "/" ends in an empty element.
    if (!(std::next(folder_end) == folder.end() && folder_end->empty())) return false;
  }
  // Something must be left after the folder, so the folder itself fails, with or without a closing
  // slash.
  return path_it != path.end() && !path_it->empty();
}

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

}  // namespace

common::Result<dto::SettingInfoResponse> SystemSettingService::GetInfo() {
  dto::SettingInfoResponse info;
  auto row = model::GetBaseSet(db_);
  if (row.ok()) {
    static_cast<model::BaseSet&>(info) = std::move(*row);
  } else if (row.kind() == common::ErrorKind::kNotFound) {
    static_cast<model::BaseSet&>(info) = model::DefaultBaseSet();
  } else {
    return std::move(row).TakeError();
  }
  info.logininfor_count = CountRows(db_, "SELECT COUNT(*) FROM sys_logininfor");
  info.operlog_count = CountRows(db_, "SELECT COUNT(*) FROM sys_oper_log");
  return info;
}

common::Status SystemSettingService::Save(const dto::SaveRequest& request) {
  auto row = model::GetBaseSet(db_);
  if (!row.ok() && row.kind() != common::ErrorKind::kNotFound) return std::move(row).TakeError();
  if (!row.ok()) {
    model::BaseSet fresh;
    // Members that the page does not own keep the initial values of model::BaseSet.
    CopyPageValues(request, fresh);
    auto inserted = dal::Insert(db_, fresh);
    if (!inserted.ok()) return std::move(inserted).TakeError();
    return common::Ok();
  }
  CopyPageValues(request, *row);
  // Only the page's columns are written, so the others stay as stored even if they changed since
  // the read.
  auto columns = dal::PickColumns(*row, PageColumns());
  if (!columns.ok()) return std::move(columns).TakeError();
  auto updated =
      dal::UpdateColumns<model::BaseSet>(db_, *columns, "id = ?", dal::MakeArgs(row->id));
  if (!updated.ok()) return std::move(updated).TakeError();
  return common::Ok();
}

common::Status SystemSettingService::ClearBackgroundImage() {
  auto row = model::GetBaseSet(db_);
  if (!row.ok()) return std::move(row).TakeError();
  // A file that cannot be deleted does not stop the column from being emptied below.
  if (!row->background_picurl.empty()) DeleteBgFile(row->background_picurl);
  auto updated = dal::UpdateColumns<model::BaseSet>(db_, {{"background_picurl", std::string()}},
                                                    "id = ?", dal::MakeArgs(row->id));
  if (!updated.ok()) return std::move(updated).TakeError();
  return common::Ok();
}

std::string BackgroundFolder() { return config::Data().zdsoft.up_files_path + "background"; }

void DeleteBgFile(std::string_view address) {
  if (IsBlank(address)) return;
  // Without its leading slash the address counts from the working folder; fs::absolute would
  // otherwise take it as a path from the root.
  if (address.front() == '/') address.remove_prefix(1);
  const fs::path file = Resolve(fs::path(std::string(address)));
  const fs::path folder = Resolve(fs::path(BackgroundFolder()));
  if (file.empty() || folder.empty() || !StrictlyInside(file, folder)) return;
  std::error_code error;
  if (fs::is_regular_file(file, error)) fs::remove(file, error);
}

std::string DerefStr(const std::optional<std::string>& text) { return text.value_or(""); }

}  // namespace service
