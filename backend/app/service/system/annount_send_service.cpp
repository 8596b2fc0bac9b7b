/*
 * Lists, marks, deletes and counts the inbox rows of one user. The list joins each delivery to its
 * announcement and leaves counting and paging to RunAdminList. Marking and deleting read ids from
 * a JSON value and pass them to ForIdChunks, which cuts them into slices and runs one statement
 * for each. The user id is a condition of each statement, so it must stay there when a query is
 * changed.
 */
#include "app/service/system/annount_send_service.h"

#include <string_view>

#include "app/model/system/sys_annountcement_send.h"
#include "app/service/common/id_list_sql.h"
#include "app/service/common/id_reader.h"
#include "framework/dal/gorm.h"
#include "framework/dal/query.h"

namespace service {
namespace {

// The left join keeps deliveries whose announcement has been deleted.
constexpr std::string_view kInboxFrom =
    "sys_annountcement_send LEFT JOIN sys_annountcement "
    "ON sys_annountcement_send.annt_id = sys_annountcement.id";

// Of the announcement only these columns are taken; its own id would clash with the id of the
// inbox row.
constexpr std::string_view kInboxColumns =
    "sys_annountcement_send.*, sys_annountcement.title, sys_annountcement.msg_category, "
    "sys_annountcement.msg_content, sys_annountcement.sender, sys_annountcement.send_time, "
    "sys_annountcement.priority";

constexpr std::string_view kUnreadCount =
    "SELECT COUNT(*) FROM sys_annountcement_send WHERE user_id = ? AND read_flag = ?";

// Runs one statement per slice of ids, all inside one transaction when the executor is the pool,
// so that a long list is applied whole or not at all.
template <class Statement>
common::Status ForIdChunks(dal::Executor& db, const std::vector<int64_t>& ids,
                           Statement&& statement) {
  std::vector<int64_t> distinct = DistinctIds(ids);
  auto chunks = IdChunks(distinct);
  auto run = [&](dal::Executor& ex) -> common::Status {
    for (auto chunk : chunks) RETURN_IF_ERROR(statement(ex, chunk));
    return common::Ok();
  };
  // A single slice is one statement and atomic by itself, so it needs no transaction. An executor
  // that is not the pool is used as it is, which lets the slices join a transaction the caller
  // already holds.
  if (auto* pool = dynamic_cast<dal::Gorm*>(&db); pool != nullptr && chunks.size() > 1)
    return dal::WithTransaction(*pool, [&](dal::Transaction& tx) { return run(tx); });
  return run(db);
}

}  // namespace

ListPage<dto::AnnountSendListResponse> AnnountSendService::GetAnnountSendList(
    const dto::PageRequest& page, const std::string& title, const std::string& read_flag,
    const std::string& selections, int64_t user_id, bool paging) {
  dal::Query<dto::AnnountSendListResponse> query(db_);
  query.Table(kInboxFrom)
      .Select(kInboxColumns)
      .Where("sys_annountcement_send.user_id = ?", dal::MakeArgs(user_id))
      .Order("sys_annountcement_send.id DESC");
  // A title filter also drops deliveries without an announcement, because a NULL title matches no
  // LIKE.
  if (!title.empty())
    query.Where("sys_annountcement.title LIKE ?", dal::MakeArgs("%" + title + "%"));
  if (!read_flag.empty())
    query.Where("sys_annountcement_send.read_flag = ?", dal::MakeArgs(read_flag));
  // An id selection is added to the user condition above, so foreign ids match nothing.
  return RunAdminList<dto::AnnountSendListResponse>(query, paging, page, selections,
                                                    "sys_annountcement_send.id");
}

common::Result<std::vector<int64_t>> AnnountSendService::UpdateAnnountCementSendReadStatus(
    const nlohmann::ordered_json& id_value, int64_t user_id, const std::string& user_name) {
  std::vector<int64_t> ids = ParseIdsFromInterface(id_value);
  if (ids.empty()) return ids;
  // Taken once, so that all slices carry the same time in read_time and update_time.
  datetime::Datetime now = datetime::Datetime::Now();
  RETURN_IF_ERROR(ForIdChunks(db_, ids, [&](dal::Executor& ex, std::span<const int64_t> chunk) {
    // The values follow the order of the placeholders, with the ids appended last for the IN list.
    dal::Args args = dal::MakeArgs(std::string(model::kReadFlagRead), now, user_name, now, user_id);
    AppendIds(chunk, args);
    auto result = ex.Exec(
        "UPDATE sys_annountcement_send SET read_flag = ?, read_time = ?, update_by = ?, "
        "update_time = ? WHERE user_id = ? AND id IN (" +
            InPlaceholders(chunk.size()) + ")",
        args);
    if (!result.ok()) return common::Status(std::move(result).TakeError());
    return common::Ok();
  }));
  // These are the ids as parsed, not the rows changed: an id of another user is returned although
  // its row was left alone.
  return ids;
}

common::Result<std::vector<int64_t>> AnnountSendService::DeleteAnnountCementSend(
    const nlohmann::ordered_json& id_value, int64_t user_id) {
  std::vector<int64_t> ids = ParseIdsFromInterface(id_value);
  if (ids.empty()) return ids;
  // The user id comes first among the values because its placeholder stands before the IN list.
  RETURN_IF_ERROR(ForIdChunks(db_, ids, [&](dal::Executor& ex, std::span<const int64_t> chunk) {
    dal::Args args = dal::MakeArgs(user_id);
    AppendIds(chunk, args);
    auto result = ex.Exec("DELETE FROM sys_annountcement_send WHERE user_id = ? AND id IN (" +
                              InPlaceholders(chunk.size()) + ")",
                          args);
    if (!result.ok()) return common::Status(std::move(result).TakeError());
    return common::Ok();
  }));
  return ids;
}

common::Result<int64_t> AnnountSendService::GetUnreadCount(int64_t user_id) {
  return dal::SelectInt(db_, kUnreadCount,
                        dal::MakeArgs(user_id, std::string(model::kReadFlagUnread)));
}

}  // namespace service
