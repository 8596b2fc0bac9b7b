#pragma once
// Query (list) or form (export) of the announcement list.

#include <string>

#include "app/dto/page_request.h"
#include "framework/record/record.h"

namespace dto {

struct AnnountcementListRequest : PageRequest {
  std::string title;
  std::string msg_content;  // accepted, not applied
  std::string msg_category;
  std::string sender;
  std::string priority;
  std::string msg_type;  // accepted, not applied
  std::string send_status;
  std::string send_time_begin;
  std::string send_time_end;
  std::string cancel_time;  // accepted, not applied
  std::string selections;
};
BOOST_DESCRIBE_STRUCT(AnnountcementListRequest, (PageRequest),
                      (title, msg_content, msg_category, sender, priority, msg_type, send_status,
                       send_time_begin, send_time_end, cancel_time, selections))

}  // namespace dto
