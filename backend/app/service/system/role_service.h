#pragma once
// Roles: the list, the look-ups by id and name, the users of a role, and the change
// transactions (create, update, delete, user grants). Each change runs in one database
// transaction that commits only when every statement succeeded.
//
//   service::RoleService roles(*dal::GormDb());
//   auto page = roles.GetRoleList(true, request);
//   auto status = roles.CreateRole(save, menu_ids);

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/dto/page_request.h"
#include "app/dto/system/role_detail_response.h"
#include "app/dto/system/role_export_response.h"
#include "app/dto/system/role_list_request.h"
#include "app/dto/system/role_list_response.h"
#include "app/dto/system/role_save_request.h"
#include "app/dto/system/user_list_response.h"
#include "app/service/list_support.h"
#include "framework/dal/gorm.h"
#include "platform/result.h"

namespace service {

class RoleService {
 public:
  explicit RoleService(dal::Gorm& db) : db_(db) {}

  // Ordered by role_sort, then role_id; filters apply when their key is set (the creation time
  // only with both ends). Selections and paging follow the administration list rule.
  ListPage<dto::RoleListResponse> GetRoleList(bool paging, const dto::RoleListRequest& request);

  // The zero record (roleId 0) when there is no such role or the read fails.
  dto::RoleDetailResponse GetRoleByRoleId(int64_t role_id);
  // The role of that name (the highest id when several share it), or the zero record.
  dto::RoleDetailResponse GetRoleByRoleName(std::string_view role_name);
  // The names of the roles that exist among ids, in the order of ids.
  std::vector<std::string> GetRoleNames(const std::vector<int64_t>& ids);

  // Inserts the role and one grant per menu id, in order, duplicates included.
  common::Status CreateRole(const dto::SaveRole& save, const std::vector<int64_t>& menu_ids);
  // Writes the set fields of the row (name when not empty, sort when not 0, status when not
  // empty, the present optional ones) with update_by and update_time; with menu_ids, replaces
  // the role's grants by them.
  common::Status UpdateRole(const dto::SaveRole& save,
                            const std::optional<std::vector<int64_t>>& menu_ids);
  // Removes the roles with their grants and user links.
  common::Status DeleteRole(const std::vector<int64_t>& ids);

  // Links each user to the role, in order; existing equal pairs are stored again.
  common::Status AuthUserSelectAll(int64_t role_id, const std::vector<int64_t>& user_ids);
  // Removes every link of the role to these users (none: nothing).
  common::Status AuthUserDelete(int64_t role_id, const std::vector<int64_t>& user_ids);

 private:
  dal::Gorm& db_;
};

// The users of a role (allocated), or the users that hold no role at all (the role id then plays
// no part); user name and phone number match as substrings; always counted and paged.
ListPage<dto::UserListResponse> GetUserListByRoleId(dal::Gorm& db, const dto::PageRequest& page,
                                                    int64_t role_id, std::string_view user_name,
                                                    std::string_view phonenumber, bool allocated);

dto::RoleExportResponse ToRoleExportRow(const dto::RoleListResponse& row);

}  // namespace service
