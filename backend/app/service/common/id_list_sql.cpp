/*
 * Prepares id lists for IN conditions: repeats removed, the rest sliced, then placeholders and
 * bound values made in matching number.
 */
#include "app/service/common/id_list_sql.h"

#include <algorithm>
#include <unordered_set>

namespace service {

std::string InPlaceholders(size_t n) {
  std::string out;
  // n marks and n - 1 commas fit in 2n characters; zero gives an empty text.
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) out += i == 0 ? "?" : ",?";
  return out;
}

std::vector<int64_t> DistinctIds(std::span<const int64_t> ids) {
  std::vector<int64_t> out;
  std::unordered_set<int64_t> seen;
  for (int64_t id : ids)
    if (seen.insert(id).second) out.push_back(id);
  return out;
}

std::vector<std::span<const int64_t>> IdChunks(std::span<const int64_t> ids) {
  std::vector<std::span<const int64_t>> chunks;
  // 2500 ids give slices of 1000, 1000 and 500, which view the caller's storage and must not
  // outlive it.
  for (size_t start = 0; start < ids.size(); start += kMaxIdsPerStatement)
    chunks.push_back(ids.subspan(start, std::min(kMaxIdsPerStatement, ids.size() - start)));
  return chunks;
}

void AppendIds(std::span<const int64_t> ids, dal::Args& args) {
  for (int64_t id : ids) args.emplace_back(id);
}

}  // namespace service
