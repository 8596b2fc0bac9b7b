/*
 * Keeps user rows, their role links and their avatar files in step. Writes that create or rename a
 * user hold one mutex across the name check and the commit. A create or update first renames the
 * avatar file to carry the owner's name, then writes the rows in a transaction, and renames the
 * file back when that fails, since a rollback cannot undo a file move. SaveUser values find their
 * place by column name; an absent optional text means empty on create and no change on update.
 */
#include "app/service/system/user_service.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "app/model/system/record_defaults.h"
#include "app/model/system/sys_annountcement_send.h"
#include "app/model/system/sys_user.h"
#include "app/model/system/sys_user_role.h"
#include "app/service/system/status_text.h"
#include "app/service/system/user_lookup.h"
#include "config/config.h"
#include "framework/dal/crud.h"
#include "framework/dal/query.h"
#include "framework/record/record.h"

namespace service {
namespace {

constexpr std::string_view kListColumns =
    "user_id, user_name, nick_name, email, phonenumber, sex, login_ip, login_date, status, "
    "remark, create_time";

constexpr std::string_view kAllRoles =
    "SELECT role_id, role_name, role_sort, menu_check_strictly, status, remark, create_time "
    "FROM sys_role ORDER BY role_sort, role_id";

// Held from the name check to the commit of every write that creates or renames a user, so that
// no two requests can both find a name free and both store it (the table has no unique key).
std::mutex& UserNameMutex() {
  // Being static, it covers all UserService objects of this process, whatever handle each holds.
  // It is not recursive: a method that holds it must not call another one that locks it.
  static std::mutex mutex;
  return mutex;
}

struct NameRow {
  std::string user_name;
};
BOOST_DESCRIBE_STRUCT(NameRow, (), (user_name))

struct AvatarRow {
  std::string avatar;
};
BOOST_DESCRIBE_STRUCT(AvatarRow, (), (avatar))

dal::Args IdArgs(const std::vector<int64_t>& ids) {
  dal::Args args;
  args.reserve(ids.size());
  for (int64_t id : ids) args.emplace_back(id);
  return args;
}

std::string IdCondition(std::string_view column, size_t count) {
  return std::string(column) + " IN (" + dal::Placeholders(count) + ")";
}

// Reduces a write to success or error; the number of rows it touched is not looked at.
common::Status FirstError(const common::Result<dal::ExecResult>& result) {
  if (!result.ok()) return common::MakeError(result.error());
  return common::Ok();
}

// A name that may stand in the avatar folder as it is.
bool IsPlainFileName(std::string_view name) {
  // The length 3 is given because the set contains a NUL, at which a plain C string would end.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// A user name that never reaches the file system: it could climb out of the avatar folder or
// name a sub-folder.
bool MayPrefixFileName(std::string_view owner) {
  return owner.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
         owner.find("..") == std::string_view::npos;
}

// Moves from to to unless to exists; false when nothing was moved.
bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
  // One system call both tests and renames, so a file created in between is not overwritten.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Other errors, such as EEXIST for a taken name, are final; only missing support for the flag
  // leads on to link().
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE: link() refuses an existing target just the same.
  if (link(from.c_str(), to.c_str()) != 0) return false;
  // After link() both names lead to the same file; removing the old one completes the move.
  unlink(from.c_str());
  return true;
}

// The avatar file claimed by one change, given back its name when the change is not stored.
class ClaimedAvatar {
 public:
  // The file is moved right here, so build this only after the name check has passed; any failure
  // from then on needs Undo().
  ClaimedAvatar(const std::string& avatar, const std::string& owner, bool skip_prefixed)
      : avatar_(ClaimAvatarFile(avatar, owner, skip_prefixed)), original_(avatar) {}

  const std::string& avatar() const { return avatar_; }

  void Undo() const {
    // ClaimAvatarFile returns its input when it moved nothing, so equal addresses mean there is
    // nothing to give back.
    if (avatar_ == original_) return;
    auto from = AvatarFilePath(avatar_);
    auto to = AvatarFilePath(original_);
    if (from && to) MoveWithoutReplacing(*from, *to);
  }

 private:
  std::string avatar_;
  std::string original_;
};

// Needs a transaction around it: the old links go before the new ones come, and a failure in
// between would otherwise leave the user with links missing.
common::Status ReplaceRoleLinks(dal::Executor& tx, int64_t user_id, const RoleAssignment& roles) {
  // Without the right to grant it, the super role is neither removed here nor added below. If a
  // user holds the super role and role 5 and such a requester sends only 7, role 5 goes, 7 comes
  // and the super role stays.
  common::Result<dal::ExecResult> deleted =
      roles.may_grant_super_role
          ? dal::DeleteWhere<model::SysUserRole>(tx, "user_id = ?", dal::MakeArgs(user_id))
          : dal::DeleteWhere<model::SysUserRole>(tx, "user_id = ? AND role_id <> ?",
                                                 dal::MakeArgs(user_id, kSuperRoleId));
  RETURN_IF_ERROR(FirstError(deleted));
  for (int64_t role_id : roles.role_ids) {
    if (role_id == kSuperRoleId && !roles.may_grant_super_role) continue;
    model::SysUserRole link{.user_id = user_id, .role_id = role_id};
    RETURN_IF_ERROR(FirstError(dal::Insert(tx, link)));
  }
  return common::Ok();
}

// A value of the change record into the row's member of the same column: an absent text is the
// empty one; members of other types never share a column.
template <class M, class V>
void TakeValue(M&, const V&) {}
// For equal types overload resolution prefers this form to the empty general one.
template <class M>
void TakeValue(M& to, const M& from) {
  to = from;
}
template <class M>
void TakeValue(M& to, const std::optional<M>& from) {
  to = from.value_or(M{});
}

// The row of a new user: every column the change holds; the key is left for the database.
model::SysUser NewUserRow(const dto::SaveUser& save) {
  model::SysUser row;
  record::ForEachField(save, [&](const record::FieldMeta& from, const auto& value) {
    if (from.column.empty() || from.column == model::SysUser::PrimaryKey()) return;
    // The member is matched by column name at run time, but the call to TakeValue is compiled for
    // every pairing of member types. That is why the empty general form has to exist.
    record::VisitField(
        row, [&](const record::FieldMeta& to) { return to.column == from.column; },
        [&](const record::FieldMeta&, auto& member) { TakeValue(member, value); });
  });
  return row;
}

// Only the optional values make up a change; the creator is written by the create transaction
// alone, and the avatar written is the claimed one, when there is one.
template <class V>
void AddChange(dal::Assignments&, const record::FieldMeta&, const V&, const std::string&) {}
void AddChange(dal::Assignments& columns, const record::FieldMeta& meta,
               const std::optional<std::string>& value, const std::string& avatar) {
  if (meta.column.empty() || meta.column == "create_by") return;
  // The claimed address replaces the one in the record. An empty address is not written, so
  // emptying the column takes CleanUserAvatar.
  if (meta.column == "avatar") {
    if (!avatar.empty()) columns.emplace_back(meta.column, avatar);
  } else if (value) {
    // Present but empty is a change too: a remark of "" empties the column, while an absent remark
    // leaves it alone.
    columns.emplace_back(meta.column, *value);
  }
}

// The columns of a change, in the record's order.
dal::Assignments ChangedColumns(const dto::SaveUser& save, const std::string& avatar) {
  dal::Assignments columns;
  record::ForEachField(save, [&](const record::FieldMeta& meta, const auto& value) {
    AddChange(columns, meta, value, avatar);
  });
  return columns;
}

template <class Row>
common::Result<std::vector<std::string>> ColumnOfUsers(dal::Executor& db, std::string_view column,
                                                       const std::vector<int64_t>& ids) {
  std::vector<std::string> out;
  // No ids means no query, as IN () is not valid SQL.
  if (ids.empty()) return out;
  // The values come in user_id order and unknown ids yield none: ids {9, 4} give the value of 4
  // first, so callers cannot match them to ids by position. The column joins the SQL text and must
  // be a fixed name.
  std::string sql = "SELECT " + std::string(column) + " FROM sys_user WHERE " +
                    IdCondition("user_id", ids.size()) + " ORDER BY user_id";
  auto rows = dal::Select<Row>(db, sql, IdArgs(ids));
  if (!rows.ok()) return std::move(rows).TakeError();
  out.reserve(rows->size());
  for (auto& row : *rows) {
    // Each row type has just one of the two members, so the other branch must not be compiled.
    if constexpr (std::is_same_v<Row, NameRow>)
      out.push_back(std::move(row.user_name));
    else
      out.push_back(std::move(row.avatar));
  }
  return out;
}

}  // namespace

std::string UserInitPassword() { return config::Data().user.init_password; }

// The right depends on who asks, not on the roles asked for.
RoleAssignment RolesRequestedBy(int64_t requester_id, std::vector<int64_t> role_ids) {
  return RoleAssignment{.role_ids = std::move(role_ids),
                        .may_grant_super_role = requester_id == model::kSuperUserId};
}

std::string AvatarFolder() { return config::Data().zdsoft.up_files_path + "avatar/"; }

std::string AvatarUrlPrefix() { return "/" + AvatarFolder(); }

std::optional<std::string> AvatarFilePath(std::string_view avatar) {
  const std::string prefix = AvatarUrlPrefix();
  // An address shorter than the prefix fails here too, which keeps the substr below in range. With
  // up_files_path "upload/", "/upload/avatar/a.png" gives "upload/avatar/a.png", while
  // "/upload/avatar/x/a.png" gives nothing because its name part holds a slash.
  if (avatar.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view name = avatar.substr(prefix.size());
  if (!IsPlainFileName(name)) return std::nullopt;
  return AvatarFolder() + std::string(name);
}

std::string ClaimAvatarFile(const std::string& avatar, const std::string& owner,
                            bool skip_prefixed) {
  auto from = AvatarFilePath(avatar);
  if (!from || !MayPrefixFileName(owner)) return avatar;
  const std::string name = avatar.substr(AvatarUrlPrefix().size());
  const std::string prefix = owner + "_";
  // With skip_prefixed, ann_a.png of owner ann keeps its name; otherwise each save of the same
  // avatar would add a prefix, as in ann_ann_a.png.
  if (skip_prefixed && name.compare(0, prefix.size(), prefix) == 0) return avatar;
  const std::string new_name = prefix + name;
  // A taken target or a missing source is no error: the change goes on with the address as it was
  // given.
  if (!MoveWithoutReplacing(*from, AvatarFolder() + new_name)) return avatar;
  return AvatarUrlPrefix() + new_name;
}

ListPage<dto::UserListResponse> UserService::GetUserList(bool paging,
                                                         const dto::UserListRequest& request) {
  // Matches the text anywhere in the column: ann becomes %ann%.
  auto contains = [](const std::string& text) { return dal::MakeArgs("%" + text + "%"); };
  dal::Query<dto::UserListResponse> query(db_);
  query.Table("sys_user").Select(kListColumns);
  if (!request.user_name.empty()) query.Where("user_name LIKE ?", contains(request.user_name));
  if (!request.nick_name.empty()) query.Where("nick_name LIKE ?", contains(request.nick_name));
  if (!request.phonenumber.empty())
    query.Where("phonenumber LIKE ?", contains(request.phonenumber));
  if (!request.sex.empty()) query.Where("sex = ?", dal::MakeArgs(request.sex));
  if (!request.status.empty()) query.Where("status = ?", dal::MakeArgs(request.status));
  // The range needs both ends; a single one is ignored.
  if (!request.login_date_begin.empty() && !request.login_date_end.empty()) {
    query.Where("login_date BETWEEN ? AND ?",
                dal::MakeArgs(request.login_date_begin, request.login_date_end));
  }
  query.Order("user_id");
  return RunAdminList<dto::UserListResponse>(query, paging, request, request.selections, "user_id");
}

common::Result<std::vector<std::string>> UserService::GetUserNames(
    const std::vector<int64_t>& ids) {
  return ColumnOfUsers<NameRow>(db_, "user_name", ids);
}

common::Result<std::vector<std::string>> UserService::GetUserAvatars(
    const std::vector<int64_t>& ids) {
  return ColumnOfUsers<AvatarRow>(db_, "avatar", ids);
}

std::vector<dto::RoleListResponse> UserService::GetAllRoles() {
  auto rows = dal::Select<dto::RoleListResponse>(db_, kAllRoles, {});
  if (!rows.ok()) return {};
  return std::move(*rows);
}

common::Status UserService::CreateUser(const dto::SaveUser& save, const RoleAssignment& roles) {
  const std::string user_name = save.user_name.value_or("");
  std::lock_guard<std::mutex> lock(UserNameMutex());
  if (GetUserByUsername(db_, user_name).user_id > 0)
    return common::MakeError("新增用户 " + user_name + " 失败，该用户名已经存在！");

  ClaimedAvatar claimed(save.avatar.value_or(""), user_name, /*skip_prefixed=*/false);
  model::SysUser row = NewUserRow(save);
  // NewUserRow copied the address as sent, but the file may now bear the claimed name.
  row.avatar = claimed.avatar();
  common::Status stored = dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
    RETURN_IF_ERROR(FirstError(model::InsertWithDefaults(tx, row)));
    // Comes after the insert because the links need the key that the insert has put into row.
    return ReplaceRoleLinks(tx, row.user_id, roles);
  });
  if (!stored.ok()) claimed.Undo();
  return stored;
}

common::Status UserService::UpdateUser(const dto::SaveUser& save,
                                       const std::optional<RoleAssignment>& roles,
                                       std::string* stored_avatar) {
  // Only a change that writes the user name can rename; the others need no lock.
  std::unique_lock<std::mutex> lock(UserNameMutex(), std::defer_lock);
  if (save.user_name) {
    lock.lock();
    const std::string& wanted = *save.user_name;
    // An unchanged name skips the lookup below. If users 4 and 9 already share a name, that lookup
    // would return 9 and refuse every save of user 4 that repeats its own name.
    if (GetUserByUserId(db_, save.user_id).user_name != wanted) {
      int64_t holder = GetUserByUsername(db_, wanted).user_id;
      if (holder > 0 && holder != save.user_id)
        return common::MakeError("修改用户 " + wanted + " 失败，该用户名已经存在！");
    }
  }

  // The new name wins over avatar_owner_name, so a rename labels the file with the name being
  // stored.
  const std::string owner = save.user_name.value_or(save.avatar_owner_name.value_or(""));
  ClaimedAvatar claimed(save.avatar.value_or(""), owner, /*skip_prefixed=*/true);
  if (stored_avatar) *stored_avatar = claimed.avatar();
  dal::Assignments columns = ChangedColumns(save, claimed.avatar());
  // No moved file is left behind by this return: a claimed avatar has a non-empty address and so
  // adds a column.
  if (columns.empty()) return common::Ok();

  common::Status stored = dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
    RETURN_IF_ERROR(FirstError(model::UpdateColumnsWithTime<model::SysUser>(
        tx, columns, "user_id = ?", dal::MakeArgs(save.user_id))));
    if (roles) RETURN_IF_ERROR(ReplaceRoleLinks(tx, save.user_id, *roles));
    return common::Ok();
  });
  if (!stored.ok()) {
    claimed.Undo();
    // Undo() tries to restore the old file name, so the caller gets the address as sent.
    if (stored_avatar) *stored_avatar = save.avatar.value_or("");
  }
  return stored;
}

common::Status UserService::DeleteUser(const std::vector<int64_t>& ids) {
  if (ids.empty()) return common::Ok();
  const dal::Args args = IdArgs(ids);
  // The three tables share the column name user_id, so one condition and one argument list serve
  // all three deletes.
  const std::string condition = IdCondition("user_id", ids.size());
  return dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
    RETURN_IF_ERROR(FirstError(dal::DeleteWhere<model::SysUser>(tx, condition, args)));
    RETURN_IF_ERROR(FirstError(dal::DeleteWhere<model::SysUserRole>(tx, condition, args)));
    return FirstError(dal::DeleteWhere<model::SysAnnountcementSend>(tx, condition, args));
  });
}

common::Status UserService::AddAuthRole(int64_t user_id, const RoleAssignment& roles) {
  return dal::WithTransaction(
      db_, [&](dal::Transaction& tx) { return ReplaceRoleLinks(tx, user_id, roles); });
}

// Only the column is emptied; the picture file is not touched here.
common::Status UserService::CleanUserAvatar(int64_t user_id) {
  return FirstError(model::UpdateColumnsWithTime<model::SysUser>(
      db_, {{"avatar", std::string()}}, "user_id = ?", dal::MakeArgs(user_id)));
}

common::Result<std::vector<std::string>> UserService::BatchResetPwd(
    const std::vector<int64_t>& ids, const std::string& password_hash,
    const std::string& update_by) {
  std::vector<std::string> names;
  common::Status stored = dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
    for (int64_t id : ids) {
      auto row = dal::SelectOne<NameRow>(tx, "SELECT user_name FROM sys_user WHERE user_id = ?",
                                         dal::MakeArgs(id));
      // An unknown id fails the whole transaction, so the resets of the ids before it are not kept
      // and the collected names are dropped.
      if (!row.ok()) return std::move(row).TakeError();
      names.push_back(row->user_name);
      RETURN_IF_ERROR(FirstError(model::UpdateColumnsWithTime<model::SysUser>(
          tx, {{"password", password_hash}, {"update_by", update_by}}, "user_id = ?",
          dal::MakeArgs(id))));
    }
    return common::Ok();
  });
  if (!stored.ok()) return std::move(stored).TakeError();
  return names;
}

common::Result<int64_t> UserService::BatchImportUsers(const std::vector<dto::SaveUser>& users) {
  std::lock_guard<std::mutex> lock(UserNameMutex());
  // This compares with stored users only. Two equal names within the batch are not noticed here;
  // CheckUserImportRows has to reject them beforehand.
  for (const auto& user : users) {
    const std::string name = user.user_name.value_or("");
    if (GetUserByUsername(db_, name).user_id > 0)
      return common::MakeError("用户账号 " + name + " 已存在");
  }
  int64_t stored_count = 0;
  common::Status stored = dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
    for (const auto& user : users) {
      model::SysUser row = NewUserRow(user);
      // No file is claimed on this path, so no avatar address is stored either.
      row.avatar.clear();
      RETURN_IF_ERROR(FirstError(model::InsertWithDefaults(tx, row)));
      ++stored_count;
    }
    return common::Ok();
  });
  // The count grows inside the transaction and means something only after success, so a failure
  // returns the error instead.
  if (!stored.ok()) return std::move(stored).TakeError();
  return stored_count;
}

// The reverse of MapImportSex for its two codes: an exported 男 is imported again as "0".
std::string SexText(std::string_view code) {
  if (code == "0") return "男";
  if (code == "1") return "女";
  return "";
}

dto::UserExportResponse ToUserExportRow(const dto::UserListResponse& row) {
  dto::UserExportResponse out;
  // Each cast narrows the assignment to one base that both records share; the members set singly
  // further down need conversion or lie outside those bases.
  static_cast<model::UserKey&>(out) = row;
  static_cast<model::UserNames&>(out) = row;
  static_cast<model::UserPhone&>(out) = row;
  static_cast<model::UserEmail&>(out) = row;
  static_cast<model::UserRemark&>(out) = row;
  out.sex = SexText(row.sex);
  out.status = std::string(StatusText(row.status));
  out.login_ip = row.login_ip;
  // A zero login date is exported as empty text instead of a formatted date.
  out.login_date = row.login_date.IsZero() ? "" : row.login_date.FormatDatetime();
  out.create_time = row.create_time.FormatDatetime();
  return out;
}

}  // namespace service
