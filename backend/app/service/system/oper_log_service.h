#pragma once
// The operation log's administration: the list with its export rows, deletion and the clean-up
// of history.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "app/dto/system/oper_log_export_response.h"
#include "app/dto/system/oper_log_list_request.h"
#include "app/dto/system/oper_log_list_response.h"
#include "app/service/list_support.h"
#include "framework/dal/gorm.h"
#include "framework/datetime/datetime.h"
#include "platform/result.h"

namespace service {

// The columns a list request may sort by, and the default sort field.
inline constexpr std::string_view kOperLogColumns[] = {"oper_id",   "title",    "business_type",
                                                       "oper_name", "oper_ip",  "oper_location",
                                                       "status",    "oper_time"};
inline constexpr std::string_view kOperLogDefaultSort = "operTime";

class OperLogService {
 public:
  explicit OperLogService(dal::Gorm& db) : db_(db) {}

  // Filters of the request that are set, ordered by request.order_by (oper_time DESC when
  // empty); selections and paging by the administration list rule. Database errors give what
  // was read so far.
  ListPage<dto::OperLogListResponse> GetOperLogList(bool paging,
                                                    const dto::OperLogListRequest& request);
  // The listed rows; an empty list deletes every row.
  common::Status DeleteOperLog(const std::vector<int64_t>& ids);
  // In one transaction, the rows older than the cut-off.
  common::Status CleanHistoryOperLog(const datetime::Datetime& cutoff);

 private:
  dal::Gorm& db_;
};

// Workbook label of a business type; empty for an unknown code.
std::string_view BusinessTypeLabel(int64_t business_type);
// "正常", "失败" or "未知".
std::string_view OperStatusLabel(int64_t status);
dto::OperLogExportResponse ToExportRow(const dto::OperLogListResponse& row);

}  // namespace service
