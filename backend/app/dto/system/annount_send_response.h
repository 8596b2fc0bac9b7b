#pragma once
// One inbox line: the inbox row's id, announcement id and read flag with its announcement's texts.

#include <cstdint>
#include <string>

#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace dto {

struct AnnountSendListResponse {
  int64_t id = 0;
  int64_t annt_id = 0;
  std::string title;
  std::string msg_content;
  std::string msg_category;
  std::string sender;
  datetime::Datetime send_time;
  std::string priority;
  std::string read_flag;
};
BOOST_DESCRIBE_STRUCT(AnnountSendListResponse, (),
                      (id, annt_id, title, msg_content, msg_category, sender, send_time, priority,
                       read_flag))

}  // namespace dto
