#pragma once
// Query keys of the login-log list, and form keys of its export.

#include <string>

#include "app/dto/page_request.h"
#include "framework/record/record.h"

namespace dto {

struct LogininforListRequest : PageRequest {
  std::string ipaddr;
  std::string user_name;
  std::string status;
  std::string login_time_begin;
  std::string login_time_end;
  std::string order_by_column;
  std::string is_asc;
  std::string selections;
  // The order clause derived from the two sort keys by the handler; never read from a request.
  std::string order_by;

  static constexpr record::FieldTag kFieldTags[] = {
      {.member = "order_by", .json = "-", .column = "-", .form = "-"}};
};
BOOST_DESCRIBE_STRUCT(LogininforListRequest, (PageRequest),
                      (ipaddr, user_name, status, login_time_begin, login_time_end, order_by_column,
                       is_asc, selections, order_by))

}  // namespace dto
