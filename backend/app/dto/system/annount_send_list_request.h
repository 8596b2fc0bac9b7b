#pragma once
// Query of the signed-in user's inbox list.

#include <string>

#include "app/dto/page_request.h"
#include "framework/record/record.h"

namespace dto {

struct AnnountSendListRequest : PageRequest {
  std::string title;
  std::string read_flag;
  std::string selections;
};
BOOST_DESCRIBE_STRUCT(AnnountSendListRequest, (PageRequest), (title, read_flag, selections))

}  // namespace dto
