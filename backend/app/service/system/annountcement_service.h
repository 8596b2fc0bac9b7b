#pragma once
// Announcements: the list and look-ups, and the five change bodies (create, update, delete,
// release, revoke), each meant to run inside one transaction that the handler opens.
//
//   auto status = dal::WithTransaction(*dal::GormDb(), [&](dal::Transaction& tx) {
//     return service::AnnountcementService(tx).ReleaseAnnountcement(ids, sender);
//   });

#include <cstdint>
#include <string>
#include <vector>

#include "app/dto/system/annountcement_list_request.h"
#include "app/dto/system/annountcement_response.h"
#include "app/dto/system/annountcement_save_request.h"
#include "app/service/list_support.h"
#include "framework/dal/executor.h"
#include "platform/result.h"

namespace service {

class AnnountcementService {
 public:
  explicit AnnountcementService(dal::Executor& db) : db_(db) {}

  // Newest first; filters apply when their key is set ("sendTimeBegin" and "sendTimeEnd" only
  // together). Selections and paging follow the administration list rule.
  ListPage<dto::AnnountcementListResponse> GetAnnountcementList(
      bool paging, const dto::AnnountcementListRequest& request);
  // The newest announcement with exactly this title; id 0 when none or when the read fails.
  dto::AnnountcementListResponse GetAnnountcementByTitle(const std::string& title);
  // Id 0 and empty fields when none.
  dto::AnnountcementDetailResponse GetAnnountcementByAnntId(int64_t id);

  // Stores an unreleased announcement stamped with now as its creation time.
  common::Status CreateAnnountcement(const dto::SaveAnnountcement& save);
  // Rewrites the texts, empties the sender and stamps the editor; status, times and inbox rows
  // stay. An id without a row changes nothing.
  common::Status UpdateAnnountcement(const dto::SaveAnnountcement& save);
  // Removes the announcements and their inbox rows, in any state.
  common::Status DeleteAnnountcement(const std::vector<int64_t>& ids);
  // For each id in order: an unreleased announcement becomes released by sender and delivers one
  // inbox row per recipient; other states are left alone. A missing id fails the whole body
  // with "record not found". The rows are locked first, so concurrent releases of the same
  // announcement deliver once.
  common::Status ReleaseAnnountcement(const std::vector<int64_t>& ids, const std::string& sender);
  // Marks the announcement revoked by user_name, whatever its state, and removes its inbox rows.
  common::Status CancelAnnountcement(int64_t id, const std::string& user_name);

 private:
  // Recipient user ids of one announcement, in delivery order.
  common::Result<std::vector<int64_t>> Recipients(const std::string& msg_type,
                                                  const std::string& user_ids);
  common::Status DeliverInboxRows(int64_t annt_id, const std::vector<int64_t>& user_ids,
                                  const std::string& sender, const datetime::Datetime& time);

  dal::Executor& db_;
};

// The display texts of the workbook columns.
std::string MsgCategoryText(const std::string& code);
std::string PriorityText(const std::string& code);
std::string MsgTypeText(const std::string& code);
std::string SendStatusText(const std::string& code);
dto::AnnountcementExportResponse ToExportRow(const dto::AnnountcementListResponse& row);

}  // namespace service
