#pragma once
// The signed-in user's inbox: every operation is bound to one user id, so rows of other users
// are never listed, marked or removed, whatever ids a request names.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/dto/page_request.h"
#include "app/dto/system/annount_send_response.h"
#include "app/service/list_support.h"
#include "framework/dal/executor.h"
#include "platform/result.h"

namespace service {

class AnnountSendService {
 public:
  explicit AnnountSendService(dal::Executor& db) : db_(db) {}

  // The user's inbox lines, newest delivery first, each with its announcement's texts (empty when
  // the announcement is gone). Filters: title of the announcement (contains), read flag (equal).
  ListPage<dto::AnnountSendListResponse> GetAnnountSendList(const dto::PageRequest& page,
                                                            const std::string& title,
                                                            const std::string& read_flag,
                                                            const std::string& selections,
                                                            int64_t user_id, bool paging);
  // Marks the user's rows named by id_value read (again, renewing read_time); gives the ids read
  // from id_value. No ids: nothing is written.
  common::Result<std::vector<int64_t>> UpdateAnnountCementSendReadStatus(
      const nlohmann::ordered_json& id_value, int64_t user_id, const std::string& user_name);
  // Deletes the user's rows named by id_value; gives the ids read from id_value.
  common::Result<std::vector<int64_t>> DeleteAnnountCementSend(
      const nlohmann::ordered_json& id_value, int64_t user_id);
  // The user's unread rows: one count over (user_id, read_flag).
  common::Result<int64_t> GetUnreadCount(int64_t user_id);

 private:
  dal::Executor& db_;
};

}  // namespace service
