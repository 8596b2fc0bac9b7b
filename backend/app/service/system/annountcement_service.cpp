/*
 * Stores announcements and delivers them to user inboxes. A release marks the row released, works
 * out the recipients from the message type and inserts an unread inbox row for each; cancelling or
 * deleting takes the inbox rows away again. The statements run directly on db_ and no transaction
 * is opened here, so row locks, and undoing a change that fails halfway, depend on the caller
 * having one open on db_. The reads do not report errors, while the writes return the first one.
 * The text functions at the end turn stored codes into the words of the export.
 */
#include "app/service/system/annountcement_service.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "app/model/system/record_defaults.h"
#include "app/model/system/sys_annountcement.h"
#include "app/model/system/sys_annountcement_send.h"
#include "app/service/common/id_list_sql.h"
#include "app/service/list_support.h"
#include "framework/dal/crud.h"
#include "framework/dal/query.h"
#include "framework/record/record.h"
#include "framework/text/split.h"

namespace service {
namespace {

// The columns of a list row, which the detail shares.
const std::string& AnnountcementColumns() {
  // Built on the first call and kept, since the record's columns do not change while the program
  // runs.
  static const std::string columns = record::ColumnList<dto::AnnountcementListResponse>();
  return columns;
}

// The values the create and update transactions write. The key stays zero, for the database to
// number a new row; the times are stamped by the writes.
model::SysAnnountcement RowOf(const dto::SaveAnnountcement& save) {
  // Each cast copies one group of fields that both types inherit. A field outside the three groups
  // keeps the model's default, so a new group has to be added here to be stored.
  model::SysAnnountcement row;
  static_cast<model::AnnountcementFields&>(row) = save;
  static_cast<model::AnnountcementRecipients&>(row) = save;
  static_cast<model::AnnountcementAuthors&>(row) = save;
  return row;
}

// What an edit rewrites: the columns of the update form, the sender (an edit clears it) and the
// editor; the update time joins them.
const std::vector<std::string>& EditedColumns() {
  static const std::vector<std::string> columns = [] {
    std::vector<std::string> out = record::Columns<dto::UpdateAnnountcementRequest>();
    // The key only selects the row to edit and must not be among the columns written.
    std::erase(out, model::SysAnnountcement::PrimaryKey());
    out.insert(out.end(), {"sender", "update_by"});
    return out;
  }();
  return columns;
}

constexpr std::string_view kReleaseAnnountcement =
    "UPDATE sys_annountcement SET send_status = ?, send_time = ?, sender = ? WHERE id = ?";

constexpr std::string_view kCancelAnnountcement =
    "UPDATE sys_annountcement SET send_status = ?, cancel_time = ?, update_by = ?, "
    "update_time = ? WHERE id = ?";

constexpr std::string_view kDeleteInboxOfAnnountcement =
    "DELETE FROM sys_annountcement_send WHERE annt_id = ?";

// Recipients are read with shared locks: a user removed at the same moment is either gone before
// the read or removed (inbox rows included) only after this release commits, so no inbox row
// outlives its user.
constexpr std::string_view kAllUserIds =
    "SELECT user_id FROM sys_user ORDER BY user_id LOCK IN SHARE MODE";

// Columns a release decides by. FOR UPDATE holds the row until commit, so a concurrent release of
// the same announcement waits and then reads the status this one wrote.
constexpr std::string_view kLockAnnountcement =
    "SELECT id, send_status, msg_type, user_ids FROM sys_annountcement WHERE id = ? FOR UPDATE";

// Inbox rows per INSERT: five values each, well below the placeholder limit.
constexpr size_t kInboxRowsPerInsert = 5000;

// Serves both user reads; kAllUserIds selects no names, so user_name means something only in the
// look-up by name.
struct UserIdRow {
  int64_t user_id = 0;
  std::string user_name;
};
BOOST_DESCRIBE_STRUCT(UserIdRow, (), (user_id, user_name))

std::vector<std::string> SplitNames(std::string_view user_ids) {
  // Blank pieces are dropped, order and repeats stay: "li, ,wang" gives "li" and "wang".
  std::vector<std::string> names;
  for (std::string_view piece : text::Split(user_ids, ",")) {
    std::string_view name = TrimBlanks(piece);
    if (!name.empty()) names.emplace_back(name);
  }
  return names;
}

}  // namespace

ListPage<dto::AnnountcementListResponse> AnnountcementService::GetAnnountcementList(
    bool paging, const dto::AnnountcementListRequest& request) {
  dal::Query<dto::AnnountcementListResponse> query(db_);
  query.Table(model::SysAnnountcement::TableName()).Select(AnnountcementColumns()).Order("id DESC");
  if (!request.title.empty()) query.Where("title LIKE ?", dal::MakeArgs("%" + request.title + "%"));
  if (!request.msg_category.empty())
    query.Where("msg_category = ?", dal::MakeArgs(request.msg_category));
  if (!request.sender.empty())
    query.Where("sender LIKE ?", dal::MakeArgs("%" + request.sender + "%"));
  if (!request.send_status.empty())
    query.Where("send_status = ?", dal::MakeArgs(request.send_status));
  if (!request.priority.empty()) query.Where("priority = ?", dal::MakeArgs(request.priority));
  // The range needs both ends, and a single bound filters nothing. BETWEEN includes the two end
  // times themselves.
  if (!request.send_time_begin.empty() && !request.send_time_end.empty()) {
    query.Where("send_time BETWEEN ? AND ?",
                dal::MakeArgs(request.send_time_begin, request.send_time_end));
  }
  // Runs the query at once, so filters have to be set before this call.
  return RunAdminList<dto::AnnountcementListResponse>(query, paging, request, request.selections,
                                                      "id");
}

// The title must match exactly; among several announcements with the same title the one with the
// highest id wins. A failed read and a missing title both give a row of default values, so callers
// cannot tell them apart.
dto::AnnountcementListResponse AnnountcementService::GetAnnountcementByTitle(
    const std::string& title) {
  auto row = dal::SelectOne<dto::AnnountcementListResponse>(
      db_,
      "SELECT " + AnnountcementColumns() +
          " FROM sys_annountcement WHERE title = ? ORDER BY id DESC LIMIT 1",
      dal::MakeArgs(title));
  return row.ok() ? std::move(*row) : dto::AnnountcementListResponse{};
}

// Reads the columns of a list row into the detail type. As with the title look-up, a row of
// default values stands for both a missing id and a failed read.
dto::AnnountcementDetailResponse AnnountcementService::GetAnnountcementByAnntId(int64_t id) {
  auto row = dal::SelectOne<dto::AnnountcementDetailResponse>(
      db_, "SELECT " + AnnountcementColumns() + " FROM sys_annountcement WHERE id = ? LIMIT 1",
      dal::MakeArgs(id));
  return row.ok() ? std::move(*row) : dto::AnnountcementDetailResponse{};
}

common::Status AnnountcementService::CreateAnnountcement(const dto::SaveAnnountcement& save) {
  model::SysAnnountcement row = RowOf(save);
  row.create_time = datetime::Datetime::Now();
  RETURN_IF_ERROR(dal::Insert(db_, row));
  return common::Ok();
}

common::Status AnnountcementService::UpdateAnnountcement(const dto::SaveAnnountcement& save) {
  model::SysAnnountcement row = RowOf(save);
  // Has to come before PickColumns, which takes the values to write from this row.
  row.sender.clear();
  ASSIGN_OR_RETURN(dal::Assignments columns, dal::PickColumns(row, EditedColumns()));
  RETURN_IF_ERROR(model::UpdateColumnsWithTime<model::SysAnnountcement>(
      db_, std::move(columns), "id = ?", dal::MakeArgs(save.id)));
  return common::Ok();
}

// Works slice by slice, the announcements first and then their inbox rows. An error returns at
// once and leaves earlier slices done unless the caller's transaction is rolled back. Ids without
// a row simply match nothing.
common::Status AnnountcementService::DeleteAnnountcement(const std::vector<int64_t>& ids) {
  std::vector<int64_t> distinct = DistinctIds(ids);
  for (auto chunk : IdChunks(distinct)) {
    dal::Args args;
    // The same values serve both statements, since each has just the one IN list.
    AppendIds(chunk, args);
    std::string in = " IN (" + InPlaceholders(chunk.size()) + ")";
    auto announcements = db_.Exec("DELETE FROM sys_annountcement WHERE id" + in, args);
    if (!announcements.ok()) return std::move(announcements).TakeError();
    auto inbox = db_.Exec("DELETE FROM sys_annountcement_send WHERE annt_id" + in, args);
    if (!inbox.ok()) return std::move(inbox).TakeError();
  }
  return common::Ok();
}

// Works in two passes: the first only locks the rows, the second reads each status under that lock
// and releases. The locks last only as long as the transaction on db_, so without one the second
// pass could find a status changed in between.
common::Status AnnountcementService::ReleaseAnnountcement(const std::vector<int64_t>& ids,
                                                          const std::string& sender) {
  // Locks are taken in ascending id order first, so that two releases naming the same
  // announcements in different orders cannot wait on each other.
  std::vector<int64_t> sorted = DistinctIds(ids);
  std::sort(sorted.begin(), sorted.end());
  for (auto chunk : IdChunks(sorted)) {
    dal::Args args;
    AppendIds(chunk, args);
    auto locked = db_.Query("SELECT id FROM sys_annountcement WHERE id IN (" +
                                InPlaceholders(chunk.size()) + ") ORDER BY id FOR UPDATE",
                            args);
    if (!locked.ok()) return std::move(locked).TakeError();
  }

  // Follows the caller's order, repeats included. For 7, 3, 7 the rows are locked as 3, 7 and
  // released as 7, 3; the second 7 then reads the new status and is skipped, so nobody is sent it
  // twice.
  for (int64_t id : ids) {
    // Only the columns named in kLockAnnountcement are read, so the other fields of this row must
    // not be used or written back.
    ASSIGN_OR_RETURN(model::SysAnnountcement row, dal::SelectOne<model::SysAnnountcement>(
                                                      db_, kLockAnnountcement, dal::MakeArgs(id)));
    // Skips revoked announcements as well as released ones, without an error, and goes on with the
    // remaining ids.
    if (row.send_status != model::kSendStatusUnreleased) continue;

    // One time for both, so that the announcement's send_time equals the create_time of its inbox
    // rows.
    datetime::Datetime now = datetime::Datetime::Now();
    RETURN_IF_ERROR(
        db_.Exec(kReleaseAnnountcement,
                 dal::MakeArgs(std::string(model::kSendStatusReleased), now, sender, id)));

    // The status is already written here, so an error from this point on relies on a rollback;
    // otherwise the announcement would stay released without its deliveries.
    ASSIGN_OR_RETURN(auto recipients, Recipients(row.msg_type, row.user_ids));
    RETURN_IF_ERROR(DeliverInboxRows(id, recipients, sender, now));
  }
  return common::Ok();
}

// Does not look at the current status or at the number of rows changed, so an id without an
// announcement also ends in Ok. The same time goes into cancel_time and update_time.
common::Status AnnountcementService::CancelAnnountcement(int64_t id, const std::string& user_name) {
  datetime::Datetime now = datetime::Datetime::Now();
  auto updated =
      db_.Exec(kCancelAnnountcement,
               dal::MakeArgs(std::string(model::kSendStatusRevoked), now, user_name, now, id));
  if (!updated.ok()) return std::move(updated).TakeError();
  // Removes read and unread deliveries alike, so the announcement disappears from each inbox.
  auto removed = db_.Exec(kDeleteInboxOfAnnountcement, dal::MakeArgs(id));
  if (!removed.ok()) return std::move(removed).TakeError();
  return common::Ok();
}

// Gives the user ids a release delivers to: all users for the one type, the users named in the
// comma-separated user_ids for the other, and none for an unknown type. Names without a user are
// passed over silently.
common::Result<std::vector<int64_t>> AnnountcementService::Recipients(const std::string& msg_type,
                                                                      const std::string& user_ids) {
  std::vector<int64_t> recipients;
  if (msg_type == model::kMsgTypeAll) {
    auto rows = dal::Select<UserIdRow>(db_, kAllUserIds, {});
    if (!rows.ok()) return std::move(rows).TakeError();
    for (const auto& row : *rows) recipients.push_back(row.user_id);
    return recipients;
  }
  if (msg_type != model::kMsgTypeUser) return recipients;

  std::vector<std::string> names = SplitNames(user_ids);
  if (names.empty()) return recipients;
  // One read for all names; user_name compares exactly (binary collation), as the map does.
  std::vector<std::string> distinct;
  // Repeated names are asked for once, which keeps the IN list short; the original list is still
  // needed for the result.
  for (const auto& name : names)
    if (std::find(distinct.begin(), distinct.end(), name) == distinct.end())
      distinct.push_back(name);
  std::map<std::string, int64_t> first_by_name;
  // The names are bound in slices to respect the limit on placeholders. Each distinct name falls
  // into exactly one slice, so the slices cannot compete for an entry in the map.
  for (size_t start = 0; start < distinct.size(); start += kMaxIdsPerStatement) {
    size_t count = std::min(kMaxIdsPerStatement, distinct.size() - start);
    dal::Args args;
    for (size_t i = 0; i < count; ++i) args.emplace_back(distinct[start + i]);
    auto rows =
        dal::Select<UserIdRow>(db_,
                               "SELECT user_id, user_name FROM sys_user WHERE user_name IN (" +
                                   InPlaceholders(count) + ") ORDER BY user_id LOCK IN SHARE MODE",
                               args);
    if (!rows.ok()) return std::move(rows).TakeError();
    // emplace keeps an existing entry and the rows come by ascending id, so the lowest id wins:
    // rows 4 and 9 with the same name give 4.
    for (const auto& row : *rows) first_by_name.emplace(row.user_name, row.user_id);
  }
  // Walks the names as listed, not the map, so recipients keep that order and a name listed twice
  // gives its user twice.
  for (const auto& name : names) {
    auto it = first_by_name.find(name);
    if (it != first_by_name.end()) recipients.push_back(it->second);
  }
  return recipients;
}

// Inserts in slices of kInboxRowsPerInsert: 12000 recipients make statements of 5000, 5000 and
// 2000 rows. With no recipients the loop does not run, which matters because an INSERT without any
// row is not valid SQL.
common::Status AnnountcementService::DeliverInboxRows(int64_t annt_id,
                                                      const std::vector<int64_t>& user_ids,
                                                      const std::string& sender,
                                                      const datetime::Datetime& time) {
  for (size_t start = 0; start < user_ids.size(); start += kInboxRowsPerInsert) {
    size_t count = std::min(kInboxRowsPerInsert, user_ids.size() - start);
    std::string sql =
        "INSERT INTO sys_annountcement_send (annt_id, user_id, read_flag, create_by, create_time) "
        "VALUES ";
    dal::Args args;
    // Five values per row, matching the column list above; a full slice binds 25000. A new column
    // changes this count, the placeholders and the row values together.
    args.reserve(count * 5);
    for (size_t i = 0; i < count; ++i) {
      sql += i == 0 ? "(?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?)";
      dal::Args row = dal::MakeArgs(annt_id, user_ids[start + i],
                                    std::string(model::kReadFlagUnread), sender, time);
      args.insert(args.end(), row.begin(), row.end());
    }
    auto inserted = db_.Exec(sql, args);
    if (!inserted.ok()) return std::move(inserted).TakeError();
  }
  return common::Ok();
}

// An unknown category gets a word of its own, whereas the other text functions give the empty text
// for an unknown code.
std::string MsgCategoryText(const std::string& code) {
  if (code == "1") return "通知公告";
  if (code == "2") return "系统消息";
  return "未知";
}

std::string PriorityText(const std::string& code) {
  if (code == "H") return "高";
  if (code == "M") return "中";
  if (code == "L") return "低";
  return "";
}

std::string MsgTypeText(const std::string& code) {
  if (code == model::kMsgTypeUser) return "指定用户";
  if (code == model::kMsgTypeAll) return "全体用户";
  return "";
}

std::string SendStatusText(const std::string& code) {
  if (code == model::kSendStatusUnreleased) return "未发布";
  if (code == model::kSendStatusReleased) return "已发布";
  if (code == model::kSendStatusRevoked) return "已撤销";
  return "";
}

// Copies the shared groups of fields whole, then fills in the codes as words and the times as
// text.
dto::AnnountcementExportResponse ToExportRow(const dto::AnnountcementListResponse& row) {
  dto::AnnountcementExportResponse out;
  static_cast<model::AnnountcementKey&>(out) = row;
  static_cast<model::AnnountcementText&>(out) = row;
  static_cast<model::AnnountcementSender&>(out) = row;
  static_cast<model::AnnountcementRecipients&>(out) = row;
  out.msg_category = MsgCategoryText(row.msg_category);
  out.priority = PriorityText(row.priority);
  out.msg_type = MsgTypeText(row.msg_type);
  out.send_status = SendStatusText(row.send_status);
  // A time that was never set becomes an empty cell instead of a formatted zero date.
  out.send_time = row.send_time.IsZero() ? "" : row.send_time.FormatDatetime();
  out.cancel_time = row.cancel_time.IsZero() ? "" : row.cancel_time.FormatDatetime();
  return out;
}

}  // namespace service
