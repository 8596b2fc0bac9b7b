#pragma once
// Restoring the database from one file of the backup folder with the client tool.

#include <string>

#include "platform/result.h"

namespace service {

class DatabaseRestoreService {
 public:
  // Runs the file's statements against the database; waits while a backup, restore or clearing
  // runs. The name must be a bare file name of the backup folder. Statements that ran before a
  // failure stay applied.
  common::Status RestoreDatabase(const std::string& filename);
};

// Not empty, not "." or "..", and without "/" or "\".
bool IsBareFileName(const std::string& name);

}  // namespace service
