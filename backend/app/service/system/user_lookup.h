#pragma once
// Read operations over the identity tables that several pages share, and the two menu grants of
// every successful sign-in. The Get... reads report no error: a failed read gives the empty
// result, and the grants ignore their own failures; the Read... forms, which the sign-in and its
// checks use, report a failed read as its error. Each takes the handle of the request (the pool
// or a transaction); UserHasPerms always uses the process-wide pool.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/dto/system/auth_user_info_response.h"
#include "app/dto/system/role_list_response.h"
#include "app/dto/system/user_detail_response.h"
#include "app/dto/system/user_list_response.h"
#include "app/dto/system/user_token_response.h"
#include "framework/dal/executor.h"

namespace service {

// The menu that every sign-in grants to the user's roles, and the one it withdraws.
inline constexpr std::string_view kInboxMenuName = "我的消息";
inline constexpr int64_t kWithdrawnMenuId = 102;

// Every detail column of the user's row; id 0 and empty fields when there is none. "admin" is
// left false.
dto::UserDetailResponse GetUserByUserId(dal::Executor& db, int64_t user_id);
common::Result<dto::UserDetailResponse> ReadUserByUserId(dal::Executor& db, int64_t user_id);

// Id, names, password hash and status of the row with that name (the highest id when several
// match), whatever its status; id 0 and empty texts when there is none.
dto::UserTokenResponse GetUserByUsername(dal::Executor& db, std::string_view user_name);
common::Result<dto::UserTokenResponse> ReadUserByUsername(dal::Executor& db,
                                                          std::string_view user_name);

// The role of every link row of the user, disabled roles and duplicates included.
std::vector<int64_t> GetRoleIdsByUserId(dal::Executor& db, int64_t user_id);
// The user's enabled roles, once per link row, in no particular order.
std::vector<dto::RoleListResponse> GetRoleListByUserId(dal::Executor& db, int64_t user_id);
std::vector<std::string> GetRoleNamesByUserId(dal::Executor& db, int64_t user_id);

// Grants the first menu (lowest id) with that name to each of the user's roles that lacks it.
void EnsureMenuPermission(dal::Executor& db, int64_t user_id, std::string_view menu_name);
// Withdraws the menu from every role of the user.
void RemoveMenuPermission(dal::Executor& db, int64_t user_id, int64_t menu_id);

// True when an enabled role of the user holds an enabled menu entry carrying one of perms; no
// perms is false. A failed query is its error.
common::Result<bool> UserHasPerms(int64_t user_id, const std::vector<std::string>& perms);

}  // namespace service
