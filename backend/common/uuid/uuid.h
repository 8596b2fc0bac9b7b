#pragma once
// Random (version 4) UUIDs from the kernel's secure random source.

#include <string>

#include "platform/result.h"

namespace uuid {

// 36 characters, lower-case hex in groups of 8-4-4-4-12 (e.g. the sign-in id). Fails only when
// the random source fails; never yields an empty or weak id.
common::Result<std::string> New();

}  // namespace uuid
