#pragma once
// Where the running program lies.

#include <string>

#include "platform/result.h"

namespace platform {

// Full path of the running executable, links resolved.
common::Result<std::string> ExecutablePath();
// The folder that holds it.
common::Result<std::string> ExecutableDir();

}  // namespace platform
