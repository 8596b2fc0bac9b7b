#pragma once
// The login log: the background writer of one row per sign-in attempt and sign-out, and the
// list and deletions of the administration page.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/dto/system/logininfor_list_request.h"
#include "app/dto/system/logininfor_list_response.h"
#include "app/dto/system/logininfor_save_request.h"
#include "app/service/list_support.h"
#include "framework/dal/executor.h"
#include "framework/datetime/datetime.h"
#include "platform/result.h"

namespace service {

// The columns a request may sort the list by, and the default sort field.
inline constexpr std::string_view kLogininforColumns[] = {
    "info_id", "user_name", "ipaddr", "login_location", "browser",
    "os",      "status",    "msg",    "login_time"};
inline constexpr std::string_view kLogininforDefaultSort = "loginTime";

class LogininforService {
 public:
  explicit LogininforService(dal::Executor& db) : db_(db) {}

  // Queues the row and returns at once; a background worker inserts it through the process-wide
  // pool. A failed insert, or a full queue, drops the row: the caller never learns the outcome.
  // Texts are cut to their column lengths so that a long value cannot make the insert fail.
  static void CreateSysLogininfor(std::string user_name, std::string ipaddr,
                                  std::string login_location, std::string browser, std::string os,
                                  std::string status, std::string msg,
                                  datetime::Datetime login_time);

  // The filtered list ordered by request.order_by (already checked), with selection and paging.
  ListPage<dto::LogininforListResponse> GetLogininforList(
      bool paging, const dto::LogininforListRequest& request);
  // The listed rows, or every row when the list is empty.
  common::Status DeleteLogininfor(const std::vector<int64_t>& ids);
  // Rows with login_time before the cut-off, in one transaction.
  common::Status CleanHistoryLogininfor(const datetime::Datetime& cut_off);

 private:
  dal::Executor& db_;
};

// The row as inserted: the request's values cut to the column lengths.
dto::SaveLogininforRequest ClampLogininfor(dto::SaveLogininforRequest row);

// At most max_chars characters of text; invalid UTF-8 bytes become U+FFFD first, since the
// utf8mb4 column would refuse them.
std::string ClampUtf8(std::string_view text, size_t max_chars);

}  // namespace service
