#pragma once
// Query keys of the operation-log list, and form keys of its export.

#include <string>

#include "app/dto/page_request.h"
#include "framework/record/record.h"

namespace dto {

struct OperLogListRequest : PageRequest {
  std::string oper_location;
  std::string title;
  std::string oper_name;
  std::string business_type;
  std::string status;
  std::string oper_time_begin;
  std::string oper_time_end;
  std::string order_by_column;
  std::string is_asc;
  std::string selections;
  // The order clause derived from the two sort keys by the handler; never read from a request.
  std::string order_by;

  static constexpr record::FieldTag kFieldTags[] = {
      {.member = "order_by", .json = "-", .column = "-", .form = "-"}};
};
BOOST_DESCRIBE_STRUCT(OperLogListRequest, (PageRequest),
                      (oper_location, title, oper_name, business_type, status, oper_time_begin,
                       oper_time_end, order_by_column, is_asc, selections, order_by))

}  // namespace dto
