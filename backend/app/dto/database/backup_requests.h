#pragma once
// Request and answer records of the backup and restore routes.

#include <string>

#include "framework/record/record.h"

namespace dto {

// One entry of the backup list: its position (from "0", newest first) and its file name.
struct BackupFileResponse {
  std::string id;
  std::string filename;
};
BOOST_DESCRIBE_STRUCT(BackupFileResponse, (), (id, filename))

// The schedule as the backup page sends it; a missing key or null counts as false or empty.
struct SaveAutoBackupRequest {
  bool is_backup_everyday = false;
  bool is_backup_every_week = false;
  std::string value1;       // daily time
  std::string week_select;  // "1" Sunday ... "7" Saturday
  std::string value2;       // weekly time
};
BOOST_DESCRIBE_STRUCT(SaveAutoBackupRequest, (),
                      (is_backup_everyday, is_backup_every_week, value1, week_select, value2))

// The bare name of a file in the backup folder.
struct RestoreRequest {
  std::string filename;
};
BOOST_DESCRIBE_STRUCT(RestoreRequest, (), (filename))

}  // namespace dto
