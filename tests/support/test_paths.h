#pragma once
// Where the test run keeps its files: the source tree, the build tree and the servers' folder.

#include <string>

namespace testing_support {

std::string SourceDir();
std::string BinaryDir();
// Folder of the MariaDB and Redis that the run started (holds servers.env).
std::string ServersDir();

}  // namespace testing_support
