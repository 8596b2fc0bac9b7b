/*
 * Builds three answer shapes by inheriting small model records instead of declaring fields again,
 * so a field added to a described model base reaches the answers that inherit it. The list row and
 * the detail share one set of bases, the detail through the list row. The workbook row picks
 * narrower bases, which lets it take the sending part with text in place of the usual types, and
 * adds a table of column titles and widths.
 */
#pragma once
// Answers of the announcement routes: one list row, the detail, and one workbook row.

#include <string>

#include "app/model/system/sys_annountcement.h"
#include "framework/record/record.h"

namespace dto {

struct AnnountcementListResponse : model::AnnountcementKey,
                                   model::AnnountcementFields,
                                   model::AnnountcementRecipients {};
// The bases must be named here as well as in the struct, since reflection finds inherited members
// through this list; the last list is empty because the struct declares none itself.
BOOST_DESCRIBE_STRUCT(AnnountcementListResponse,
                      (model::AnnountcementKey, model::AnnountcementFields,
                       model::AnnountcementRecipients),
                      ())

// The detail carries the same keys as a list row.
struct AnnountcementDetailResponse : AnnountcementListResponse {};
BOOST_DESCRIBE_STRUCT(AnnountcementDetailResponse, (AnnountcementListResponse), ())

// One workbook row: codes already turned into their display texts, the times YYYY-MM-DD HH:MM:SS
// or empty.
struct AnnountcementExportResponse : model::AnnountcementKey,
                                     model::AnnountcementText,
                                     model::AnnountcementCategory,
                                     model::AnnountcementSender,
                                     model::AnnountcementPriority,
                                     model::AnnountcementAudience,
                                     model::AnnountcementSendingOf<std::string>,
                                     model::AnnountcementRecipients {
  // Entries refer to members by text, so renaming a model field does not update them and the
  // compiler does not link the two. The table is static and takes no space in a row.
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
// The sending base is repeated with the same std::string argument, because another argument would
// name a different type that is not a base of this row.
BOOST_DESCRIBE_STRUCT(AnnountcementExportResponse,
                      (model::AnnountcementKey, model::AnnountcementText,
                       model::AnnountcementCategory, model::AnnountcementSender,
                       model::AnnountcementPriority, model::AnnountcementAudience,
                       model::AnnountcementSendingOf<std::string>, model::AnnountcementRecipients),
                      ())

}  // namespace dto
