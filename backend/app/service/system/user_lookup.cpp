/*
 * Answers who a user is, which roles the user has and what those roles permit, and adjusts the
 * menu grants of those roles. Values reach the queries as arguments, not as SQL text. The Get
 * functions turn an error into an empty result, so their callers cannot tell a missing user from a
 * failed read. Both grant functions start from GetRoleIdsByUserId and change the roles themselves,
 * so a change made for one user affects everyone who shares a role.
 */
#include "app/service/system/user_lookup.h"

#include "app/model/system/sys_role_menu.h"
#include "app/model/system/sys_user_role.h"
#include "app/service/baseset/lookup_support.h"
#include "framework/dal/crud.h"
#include "framework/dal/gorm.h"
#include "framework/dal/query.h"

namespace service {
namespace {

constexpr std::string_view kUserById =
    "SELECT user_id, user_name, nick_name, email, phonenumber, sex, avatar, password, login_ip, "
    "login_date, status, create_time, remark FROM sys_user WHERE user_id = ? LIMIT 1";

// The order makes the choice among equal names definite: if ids 4 and 9 share the name, row 9 is
// read.
constexpr std::string_view kUserByName =
    "SELECT user_id, user_name, nick_name, password, status FROM sys_user WHERE user_name = ? "
    "ORDER BY user_id DESC LIMIT 1";

constexpr std::string_view kRoleIds = "SELECT role_id FROM sys_user_role WHERE user_id = ?";

constexpr std::string_view kEnabledRoles =
    "SELECT r.role_id, r.role_name, r.role_sort, r.menu_check_strictly, r.status, r.remark, "
    "r.create_time FROM sys_role r INNER JOIN sys_user_role ur ON ur.role_id = r.role_id "
    "WHERE ur.user_id = ? AND r.status = '0'";

constexpr std::string_view kMenuIdByName =
    "SELECT menu_id FROM sys_menu WHERE menu_name = ? ORDER BY menu_id LIMIT 1";

constexpr std::string_view kGrantCount =
    "SELECT COUNT(*) FROM sys_role_menu WHERE role_id = ? AND menu_id = ?";

// Ends inside the open parenthesis of IN; UserHasPerms adds one placeholder per permission and
// closes it. The status tests sit in the inner joins, so a disabled role or menu contributes no
// row.
constexpr std::string_view kPermCountHead =
    "SELECT COUNT(*) FROM sys_user_role ur "
    "INNER JOIN sys_role r ON r.role_id = ur.role_id AND r.status = '0' "
    "INNER JOIN sys_role_menu rm ON rm.role_id = ur.role_id "
    "INNER JOIN sys_menu m ON m.menu_id = rm.menu_id AND m.status = '0' "
    "WHERE ur.user_id = ? AND m.perms IN (";

struct MenuIdRow {
  int64_t menu_id = 0;
};
BOOST_DESCRIBE_STRUCT(MenuIdRow, (), (menu_id))

}  // namespace

common::Result<dto::UserDetailResponse> ReadUserByUserId(dal::Executor& db, int64_t user_id) {
  // OrEmpty makes a missing row a success with id 0, so only a failed query leaves here as an
  // error.
  ASSIGN_OR_RETURN(dto::UserDetailResponse user, OrEmpty(dal::SelectOne<dto::UserDetailResponse>(
                                                     db, kUserById, dal::MakeArgs(user_id))));
  user.admin = false;
  return user;
}

dto::UserDetailResponse GetUserByUserId(dal::Executor& db, int64_t user_id) {
  auto user = ReadUserByUserId(db, user_id);
  return user.ok() ? std::move(*user) : dto::UserDetailResponse{};
}

common::Result<dto::UserTokenResponse> ReadUserByUsername(dal::Executor& db,
                                                          std::string_view user_name) {
  return OrEmpty(dal::SelectOne<dto::UserTokenResponse>(db, kUserByName,
                                                        dal::MakeArgs(std::string(user_name))));
}

dto::UserTokenResponse GetUserByUsername(dal::Executor& db, std::string_view user_name) {
  auto user = ReadUserByUsername(db, user_name);
  return user.ok() ? std::move(*user) : dto::UserTokenResponse{};
}

std::vector<int64_t> GetRoleIdsByUserId(dal::Executor& db, int64_t user_id) {
  auto rows = dal::Select<model::SysUserRole>(db, kRoleIds, dal::MakeArgs(user_id));
  std::vector<int64_t> ids;
  if (!rows.ok()) return ids;
  ids.reserve(rows->size());
  for (const auto& row : *rows) ids.push_back(row.role_id);
  return ids;
}

std::vector<dto::RoleListResponse> GetRoleListByUserId(dal::Executor& db, int64_t user_id) {
  auto rows = dal::Select<dto::RoleListResponse>(db, kEnabledRoles, dal::MakeArgs(user_id));
  if (!rows.ok()) return {};
  return std::move(*rows);
}

std::vector<std::string> GetRoleNamesByUserId(dal::Executor& db, int64_t user_id) {
  std::vector<std::string> names;
  for (auto& role : GetRoleListByUserId(db, user_id)) names.push_back(std::move(role.role_name));
  return names;
}

void EnsureMenuPermission(dal::Executor& db, int64_t user_id, std::string_view menu_name) {
  auto menu = dal::SelectOne<MenuIdRow>(db, kMenuIdByName, dal::MakeArgs(std::string(menu_name)));
  // An unknown menu name ends here as quietly as a failed query.
  if (!menu.ok()) return;
  for (int64_t role_id : GetRoleIdsByUserId(db, user_id)) {
    auto count = dal::SelectInt(db, kGrantCount, dal::MakeArgs(role_id, menu->menu_id));
    // A failed count is treated like an existing grant, so doubt adds no row. A role linked twice
    // gets one grant: once the first insert has succeeded, its second turn counts 1.
    if (!count.ok() || *count != 0) continue;
    model::SysRoleMenu grant{.role_id = role_id, .menu_id = menu->menu_id};
    (void)dal::Insert(db, grant);
  }
}

void RemoveMenuPermission(dal::Executor& db, int64_t user_id, int64_t menu_id) {
  std::vector<int64_t> role_ids = GetRoleIdsByUserId(db, user_id);
  // Without roles the condition would become IN (), which is not valid SQL.
  if (role_ids.empty()) return;
  dal::Args args;
  for (int64_t id : role_ids) args.emplace_back(id);
  // The menu id goes last, as its placeholder does: roles 3 and 5 with menu 102 give the arguments
  // 3, 5, 102.
  args.emplace_back(menu_id);
  (void)dal::DeleteWhere<model::SysRoleMenu>(
      db, "role_id IN (" + dal::Placeholders(role_ids.size()) + ") AND menu_id = ?", args);
}

common::Result<bool> UserHasPerms(int64_t user_id, const std::vector<std::string>& perms) {
  if (perms.empty()) return false;
  dal::Gorm* db = dal::GormDb();
  if (db == nullptr) return dal::DatabaseClosed();
  // The user id comes first because its placeholder stands before the IN list.
  dal::Args args{user_id};
  for (const auto& perm : perms) args.emplace_back(perm);
  std::string sql = std::string(kPermCountHead) + dal::Placeholders(perms.size()) + ")";
  ASSIGN_OR_RETURN(int64_t count, dal::SelectInt(*db, sql, args));
  // Joined rows are counted, so one menu entry held through two roles counts 2; only zero or not
  // zero matters.
  return count > 0;
}

}  // namespace service
