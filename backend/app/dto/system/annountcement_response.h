#pragma once
// Answers of the announcement routes: one list row, the detail, and one workbook row.

#include <cstdint>
#include <string>

#include "app/model/system/sys_annountcement.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace dto {

struct AnnountcementListResponse : model::AnnountcementKey,
                                   model::AnnountcementFields,
                                   model::AnnountcementRecipients {};
BOOST_DESCRIBE_STRUCT(AnnountcementListResponse,
                      (model::AnnountcementKey, model::AnnountcementFields,
                       model::AnnountcementRecipients),
                      ())

// The detail carries the same keys as a list row.
struct AnnountcementDetailResponse : AnnountcementListResponse {};
BOOST_DESCRIBE_STRUCT(AnnountcementDetailResponse, (AnnountcementListResponse), ())

// One workbook row: codes already turned into their display texts.
struct AnnountcementExportResponse {
  int64_t id = 0;
  std::string title;
  std::string msg_content;
  std::string msg_category;
  std::string sender;
  std::string priority;
  std::string msg_type;
  std::string send_status;
  std::string send_time;
  std::string cancel_time;
  std::string user_ids;

  static constexpr record::FieldTag kFieldTags[] = {
      {.member = "title", .header = "公告标题", .width = 25},
      {.member = "msg_content", .header = "消息内容", .width = 30},
      {.member = "msg_category", .header = "消息类型", .width = 12},
      {.member = "sender", .header = "发布人", .width = 14},
      {.member = "priority", .header = "优先级", .width = 12},
      {.member = "msg_type", .header = "通告对象", .width = 12},
      {.member = "send_status", .header = "发布状态", .width = 12},
      {.member = "send_time", .header = "发布时间", .width = 22},
      {.member = "cancel_time", .header = "撤销时间", .width = 22},
      {.member = "user_ids", .header = "发布指定的用户", .width = 20},
  };
};
BOOST_DESCRIBE_STRUCT(AnnountcementExportResponse, (),
                      (id, title, msg_content, msg_category, sender, priority, msg_type,
                       send_status, send_time, cancel_time, user_ids))

}  // namespace dto
