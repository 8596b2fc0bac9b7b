#pragma once
// The paging part of every list request ("pageNum", "pageSize"), embedded as a base.

#include <boost/describe.hpp>
#include <cstdint>
#include <limits>

namespace dto {

struct PageRequest {
  int64_t page_num = 0;   // counted from 1
  int64_t page_size = 0;  // rows per page

  // Rows skipped before the page: (page_num - 1) * page_size, never below 0 and saturated
  // instead of overflowing.
  int64_t Offset() const {
    if (page_num <= 1 || page_size <= 0) return 0;
    const __int128 offset = static_cast<__int128>(page_num - 1) * page_size;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    return offset > kMax ? kMax : static_cast<int64_t>(offset);
  }
};
BOOST_DESCRIBE_STRUCT(PageRequest, (), (page_num, page_size))

}  // namespace dto
