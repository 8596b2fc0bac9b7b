#pragma once
// Id lists in "IN (...)" conditions: placeholders only, and never more values in one statement
// than the server's prepared-statement limit allows.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "framework/dal/executor.h"

namespace service {

// Ids per statement; far below the server's 65535 placeholders.
inline constexpr size_t kMaxIdsPerStatement = 1000;

// "?,?,?" for n values.
std::string InPlaceholders(size_t n);

// The ids without repeats, in first-seen order (an IN list means each once anyway).
std::vector<int64_t> DistinctIds(std::span<const int64_t> ids);

// Splits ids into consecutive slices of at most kMaxIdsPerStatement.
std::vector<std::span<const int64_t>> IdChunks(std::span<const int64_t> ids);

// Appends the ids as bound values.
void AppendIds(std::span<const int64_t> ids, dal::Args& args);

}  // namespace service
