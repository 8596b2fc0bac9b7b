#pragma once
// Deleting chosen kinds of data for good, each request in one transaction: whole kinds, or the
// dated records of a range of days. Files of deleted attachments and avatars go after the commit.
// Kept always: the menus, the settings row, the column and custom-field settings, each lookup
// tree's root (id 0), user 1 with its role links and role 1 with its menu links.

#include <string>
#include <string_view>
#include <vector>

#include "app/dto/database/clear_requests.h"
#include "framework/dal/gorm.h"
#include "platform/result.h"

namespace service {

class DataClearService {
 public:
  explicit DataClearService(dal::Gorm* db) : DB(db) {}

  common::Status ClearData(const dto::ClearRequest& request);
  // Both dates are required; the bounds are inclusive (whole days).
  common::Status ClearDataByDate(const dto::ClearByDateRequest& request);

  dal::Gorm* DB;
};

// Removes the file of a stored path ("/upFiles/Contract/a.pdf") when it lies inside the upload
// folder, judged after cleaning the path and resolving links; anything else is left alone, and
// failures are ignored.
void DeleteUploadedFile(std::string_view stored_path);

}  // namespace service
