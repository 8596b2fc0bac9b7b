#pragma once
// The sign-ins kept in Redis: listing them and ending them. There is no table; a sign-in is the
// record under UserTokenKey() + its token id.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/dto/page_request.h"
#include "app/dto/system/online_user_list_response.h"
#include "app/service/list_support.h"
#include "framework/dal/redis.h"
#include "platform/result.h"

namespace service {

class OnlineUserService {
 public:
  explicit OnlineUserService(dal::RedisClient& redis) : redis_(redis) {}

  // Every readable record in Redis order, filtered by case-sensitive substrings of user name and
  // address; with paging, one page (size 10 when not positive, first page when pageNum is not).
  // A Redis failure gives an empty list; records that vanish meanwhile are skipped.
  ListPage<dto::OnlineUserListResponse> GetOnlineUserList(const dto::PageRequest& page,
                                                          std::string_view user_name,
                                                          std::string_view ipaddr, bool paging);

  // Deletes the record and returns its user name; "redis: nil" when there is none.
  common::Result<std::string> ForceLogout(const std::string& token_id);

  // Deletes every named record in one step and returns the names of those that existed.
  common::Result<std::vector<std::string>> BatchForceLogout(const std::vector<std::string>& ids);

 private:
  dal::RedisClient& redis_;
};

// "未知" for an empty address, else the location text of the address ("未知" when empty).
std::string GetLocationByIP(const std::string& ip);

// The rows of one page of an in-memory list: size 10 when not positive, from the first row when
// pageNum is not positive, empty beyond the end.
template <class T>
std::vector<T> PageInMemory(const std::vector<T>& rows, const dto::PageRequest& page) {
  const int64_t size = page.page_size > 0 ? page.page_size : 10;
  const int64_t total = static_cast<int64_t>(rows.size());
  int64_t first = 0;
  if (page.page_num > 0) {
    first = (page.page_num - 1) > total / size ? total : (page.page_num - 1) * size;
  }
  if (first >= total) return {};
  const int64_t last = std::min(total, first + size);
  return std::vector<T>(rows.begin() + first, rows.begin() + last);
}

}  // namespace service
