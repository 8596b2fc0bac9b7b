#pragma once
// The settings row: reading it (built-in defaults while the table is empty, never stored),
// saving the values of the settings page, and clearing the background picture.

#include <optional>
#include <string>
#include <string_view>

#include "app/dto/system/setting_info_response.h"
#include "app/dto/system/setting_save_request.h"
#include "framework/dal/gorm.h"
#include "platform/result.h"

namespace service {

class SystemSettingService {
 public:
  explicit SystemSettingService(dal::Gorm& db) : db_(db) {}

  // The first row or, with an empty table, the defaults; with both log sizes (0 when a count
  // fails).
  common::Result<dto::SettingInfoResponse> GetInfo();
  // Updates the page's 17 columns of the first row, or inserts a row holding them.
  common::Status Save(const dto::SaveRequest& request);
  // Empties background_picurl of the first row and deletes the picture file when it lies in the
  // background folder; an empty table fails with "record not found".
  common::Status ClearBackgroundImage();

 private:
  dal::Gorm& db_;
};

// The folder of the background pictures: zdsoft.upFilesPath + "background".
std::string BackgroundFolder();

// Deletes the picture named by a stored address, only when it resolves strictly inside the
// background folder and exists; reports nothing.
void DeleteBgFile(std::string_view address);

// The text, or empty text when absent.
std::string DerefStr(const std::optional<std::string>& text);

}  // namespace service
