/*
 * Reads roles and their users through query objects, and changes roles together with the two link
 * tables that refer to them, sys_role_menu and sys_user_role. Each change prepares its columns or
 * conditions first and then runs its statements inside one transaction, where the first error
 * returned from the callback ends the work. Lookups signal absence with a zero record, which
 * callers recognise by role_id 0. Grants are replaced as a whole, never compared one by one.
 */
#include "app/service/system/role_service.h"

#include <utility>

#include "app/model/system/sys_role.h"
#include "app/model/system/sys_role_menu.h"
#include "app/model/system/sys_user_role.h"
#include "app/service/system/status_text.h"
#include "framework/dal/crud.h"
#include "framework/dal/query.h"
#include "framework/datetime/datetime.h"

namespace service {
namespace {

// The selected columns are meant for dto::RoleListResponse, so a field added there also needs its
// column here.
constexpr std::string_view kRoleColumns =
    "role_id, role_name, role_sort, menu_check_strictly, status, remark, create_time";
constexpr std::string_view kUserColumns =
    "u.user_id, u.user_name, u.nick_name, u.email, u.phonenumber, u.sex, u.login_ip, "
    "u.login_date, u.status, u.remark, u.create_time";

// Wraps the text for a LIKE match anywhere in the column; callers bind the result as an argument.
std::string Contains(std::string_view text) { return "%" + std::string(text) + "%"; }

// Keeps the order of ids and yields one argument for each, matching a placeholder list of the same
// size.
dal::Args IdArgs(const std::vector<int64_t>& ids) {
  dal::Args args;
  args.reserve(ids.size());
  for (int64_t id : ids) args.emplace_back(id);
  return args;
}

// Runs on the caller's transaction and stops at the first failed insert, whose error makes the
// caller's transaction fail with the grants already written. An empty list succeeds without a
// statement.
common::Status InsertGrants(dal::Executor& tx, int64_t role_id,
                            const std::vector<int64_t>& menu_ids) {
  for (int64_t menu_id : menu_ids) {
    model::SysRoleMenu grant{.role_id = role_id, .menu_id = menu_id};
    auto inserted = dal::Insert(tx, grant);
    if (!inserted.ok()) return std::move(inserted).TakeError();
  }
  return common::Ok();
}

// Drops the value of a result and keeps only its error, so that statements whose counts do not
// matter can be used with RETURN_IF_ERROR or returned directly from a transaction callback.
template <class R>
common::Status Checked(common::Result<R> result) {
  if (!result.ok()) return std::move(result).TakeError();
  return common::Ok();
}

// A missing row and a failed read look the same to the caller: both give a record with role_id 0.
dto::RoleDetailResponse FirstRole(dal::Query<dto::RoleDetailResponse>& query) {
  auto row = query.Take();
  return row.ok() ? std::move(*row) : dto::RoleDetailResponse{};
}

}  // namespace

ListPage<dto::RoleListResponse> RoleService::GetRoleList(bool paging,
                                                         const dto::RoleListRequest& request) {
  dal::Query<dto::RoleListResponse> query(db_);
  // role_id breaks ties between roles with equal role_sort; without it, such rows could change
  // places between pages.
  query.Table("sys_role").Select(kRoleColumns).Order("role_sort").Order("role_id");
  if (!request.role_name.empty())
    query.Where("role_name LIKE ?", dal::MakeArgs(Contains(request.role_name)));
  if (!request.status.empty()) query.Where("status = ?", dal::MakeArgs(request.status));
  if (!request.remark.empty())
    query.Where("remark LIKE ?", dal::MakeArgs(Contains(request.remark)));
  // Both ends are needed; a single one leaves the creation time unfiltered.
  if (!request.create_time_begin.empty() && !request.create_time_end.empty()) {
    query.Where("create_time BETWEEN ? AND ?",
                dal::MakeArgs(request.create_time_begin, request.create_time_end));
  }
  return RunAdminList<dto::RoleListResponse>(query, paging, request, request.selections, "role_id");
}

dto::RoleDetailResponse RoleService::GetRoleByRoleId(int64_t role_id) {
  dal::Query<dto::RoleDetailResponse> query(db_);
  query.Table("sys_role").Where("role_id = ?", dal::MakeArgs(role_id));
  return FirstRole(query);
}

dto::RoleDetailResponse RoleService::GetRoleByRoleName(std::string_view role_name) {
  dal::Query<dto::RoleDetailResponse> query(db_);
  // Names may be shared, so the descending order decides which role is taken: with ids 4 and 9
  // under one name, 9 is returned.
  query.Table("sys_role")
      .Where("role_name = ?", dal::MakeArgs(std::string(role_name)))
      .Order("role_id DESC");
  return FirstRole(query);
}

std::vector<std::string> RoleService::GetRoleNames(const std::vector<int64_t>& ids) {
  std::vector<std::string> names;
  // One query runs per id, which keeps the caller's order. An id given twice yields its name
  // twice, and an unknown id is passed over, so the result can be shorter than ids and must not be
  // matched to it by position.
  for (int64_t id : ids) {
    auto role = GetRoleByRoleId(id);
    if (role.role_id != 0) names.push_back(role.role_name);
  }
  return names;
}

common::Status RoleService::CreateRole(const dto::SaveRole& save,
                                       const std::vector<int64_t>& menu_ids) {
  return dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
    model::SysRole role = save;
    // Any id in the request is cleared so that the insert produces a new one. The grants below use
    // role.role_id, so the role must be inserted first.
    role.role_id = 0;
    // A role saved without a status starts with "0".
    role.status = save.status.empty() ? "0" : save.status;
    role.create_time = datetime::Datetime::Now();
    // Copied rather than read from the clock again, so a new role has equal creation and update
    // times.
    role.update_time = role.create_time;
    auto inserted = dal::Insert(tx, role);
    if (!inserted.ok()) return std::move(inserted).TakeError();
    return InsertGrants(tx, role.role_id, menu_ids);
  });
}

common::Status RoleService::UpdateRole(const dto::SaveRole& save,
                                       const std::optional<std::vector<int64_t>>& menu_ids) {
  // Empty or zero means "not given" for name, sort and status, so this method cannot set role_sort
  // to 0 or blank the name. The remark follows another rule: outside a status-only save it is
  // written even when empty, which is how it can be cleared.
  dal::Assignments columns;
  if (!save.role_name.empty()) columns.emplace_back("role_name", save.role_name);
  if (save.role_sort != 0) columns.emplace_back("role_sort", save.role_sort);
  // A status-only save carries no meaningful value for this flag or the remark, so both columns
  // are left as they are.
  if (!save.status_only)
    columns.emplace_back("menu_check_strictly", int64_t{save.menu_check_strictly ? 1 : 0});
  if (!save.status.empty()) columns.emplace_back("status", save.status);
  columns.emplace_back("update_by", save.update_by);
  if (!save.status_only) columns.emplace_back("remark", save.remark);
  columns.emplace_back("update_time",
                       record::ValueTraits<datetime::Datetime>::ToSql(datetime::Datetime::Now()));
  return dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
    RETURN_IF_ERROR(Checked(dal::UpdateColumns<model::SysRole>(tx, columns, "role_id = ?",
                                                               dal::MakeArgs(save.role_id))));
    // No list and an empty list differ: without a list the grants stay untouched, while an empty
    // one deletes them all and inserts none.
    if (!menu_ids) return common::Ok();
    // Old grants go before the new ones are written; in the reverse order this delete would remove
    // the new rows as well.
    RETURN_IF_ERROR(Checked(
        dal::DeleteWhere<model::SysRoleMenu>(tx, "role_id = ?", dal::MakeArgs(save.role_id))));
    return InsertGrants(tx, save.role_id, *menu_ids);
  });
}

common::Status RoleService::DeleteRole(const std::vector<int64_t>& ids) {
  // Without ids the condition would be an empty IN list, which is not valid SQL in common
  // databases.
  if (ids.empty()) return common::Ok();
  // The three tables all name the column role_id, so one condition and one argument list serve
  // each delete.
  const std::string where = "role_id IN (" + dal::Placeholders(ids.size()) + ")";
  const dal::Args args = IdArgs(ids);
  return dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
    RETURN_IF_ERROR(Checked(dal::DeleteWhere<model::SysRole>(tx, where, args)));
    RETURN_IF_ERROR(Checked(dal::DeleteWhere<model::SysRoleMenu>(tx, where, args)));
    return Checked(dal::DeleteWhere<model::SysUserRole>(tx, where, args));
  });
}

common::Status RoleService::AuthUserSelectAll(int64_t role_id,
                                              const std::vector<int64_t>& user_ids) {
  if (user_ids.empty()) return common::Ok();
  return dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
    // The first failed insert ends the loop with its error, so the users are linked together or
    // not at all.
    for (int64_t user_id : user_ids) {
      model::SysUserRole link{.user_id = user_id, .role_id = role_id};
      RETURN_IF_ERROR(Checked(dal::Insert(tx, link)));
    }
    return common::Ok();
  });
}

common::Status RoleService::AuthUserDelete(int64_t role_id, const std::vector<int64_t>& user_ids) {
  if (user_ids.empty()) return common::Ok();
  // Arguments must follow the order of the placeholders: role 5 with users 7 and 9 gives 5, 7, 9,
  // the first for role_id and the rest for the IN list.
  dal::Args args = dal::MakeArgs(role_id);
  for (auto& id : IdArgs(user_ids)) args.push_back(std::move(id));
  const std::string where =
      "role_id = ? AND user_id IN (" + dal::Placeholders(user_ids.size()) + ")";
  return dal::WithTransaction(db_, [&](dal::Transaction& tx) -> common::Status {
    return Checked(dal::DeleteWhere<model::SysUserRole>(tx, where, args));
  });
}

ListPage<dto::UserListResponse> GetUserListByRoleId(dal::Gorm& db, const dto::PageRequest& page,
                                                    int64_t role_id, std::string_view user_name,
                                                    std::string_view phonenumber, bool allocated) {
  dal::Query<dto::UserListResponse> query(db);
  query.Table("sys_user u").Select(kUserColumns);
  // The inner join keeps users linked to this role. The left join keeps users without a link row,
  // whose ur.user_id is then NULL; a user holding only some other role therefore appears in
  // neither list.
  if (allocated) {
    query.Join("INNER JOIN sys_user_role ur ON ur.user_id = u.user_id")
        .Where("ur.role_id = ?", dal::MakeArgs(role_id));
  } else {
    query.Join("LEFT JOIN sys_user_role ur ON ur.user_id = u.user_id").Where("ur.user_id IS NULL");
  }
  if (!user_name.empty()) query.Where("u.user_name LIKE ?", dal::MakeArgs(Contains(user_name)));
  if (!phonenumber.empty())
    query.Where("u.phonenumber LIKE ?", dal::MakeArgs(Contains(phonenumber)));
  ListPage<dto::UserListResponse> out;
  // Counting comes before offset and limit are set, so the total covers all matching users and not
  // just the page.
  auto total = query.Count();
  if (!total.ok()) return out;
  out.total = *total;
  // Page size 0 asks for the total alone. A negative size sets no limit, though the offset is
  // still applied.
  if (page.page_size == 0) return out;
  query.Offset(page.Offset());
  if (page.page_size > 0) query.Limit(page.page_size);
  auto rows = query.Find();
  // If this read fails the total is kept, so a caller can see a positive total with no rows.
  if (rows.ok()) out.rows = std::move(*rows);
  return out;
}

// Flattens a listed role to export values, with the status code replaced by its text and the
// creation time formatted.
dto::RoleExportResponse ToRoleExportRow(const dto::RoleListResponse& row) {
  return dto::RoleExportResponse{
      .role_id = row.role_id,
      .role_name = row.role_name,
      .role_sort = row.role_sort,
      .status = std::string(StatusText(row.status)),
      .remark = row.remark,
      .create_time = row.create_time.FormatDatetime(),
  };
}

}  // namespace service
