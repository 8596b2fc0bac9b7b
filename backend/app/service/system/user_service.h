#pragma once
// User accounts: the list, the reads that removal needs, and the change transactions (create,
// change, delete, role assignment, password resets, import). Each change runs in one database
// transaction of its own and returns the first error, after which nothing is stored.
//
//   service::UserService users(*dal::GormDb());
//   auto page = users.GetUserList(true, request);
//   auto status = users.UpdateUser(save, std::nullopt);
//
// Every path that creates users or renames one (create, edit, import) checks the name and
// writes under one process-wide lock, so two requests can never both store one user name.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/dto/system/role_list_response.h"
#include "app/dto/system/user_export_response.h"
#include "app/dto/system/user_list_request.h"
#include "app/dto/system/user_list_response.h"
#include "app/dto/system/user_save.h"
#include "app/service/list_support.h"
#include "framework/dal/gorm.h"
#include "platform/result.h"

namespace service {

// The super user's role.
inline constexpr int64_t kSuperRoleId = 1;

// The initial password of users made by the workbook import.
std::string UserInitPassword();

// The role links that a change writes. Without may_grant_super_role the super user's role is
// neither linked nor unlinked: it is dropped from role_ids and the user's existing link to it
// stays.
struct RoleAssignment {
  std::vector<int64_t> role_ids;
  bool may_grant_super_role = false;
};

// Only user 1 may link users to role 1.
RoleAssignment RolesRequestedBy(int64_t requester_id, std::vector<int64_t> role_ids);

// Avatar files: the folder of the avatar uploads (zdsoft.upFilesPath + "avatar/") and the URL
// prefix under which the upload answers them ("/" + the same text), "upFiles/avatar/" and
// "/upFiles/avatar/" with the default setting.
std::string AvatarFolder();
std::string AvatarUrlPrefix();

// Gives the uploaded avatar file named by `avatar` the prefix owner + "_" and returns the
// avatar text that names it afterwards. Nothing is renamed (the avatar is returned unchanged)
// unless the avatar is AvatarUrlPrefix() followed by a plain file name, the owner name can take
// part in a file name (no "/", "\" or ".."), and the new name is free: a rename never replaces
// a file. With skip_prefixed a file whose name already begins with owner + "_" is left as it is.
std::string ClaimAvatarFile(const std::string& avatar, const std::string& owner,
                            bool skip_prefixed);

// The file of an avatar of the form AvatarUrlPrefix() + plain file name; nullopt otherwise.
std::optional<std::string> AvatarFilePath(std::string_view avatar);

class UserService {
 public:
  explicit UserService(dal::Gorm& db) : db_(db) {}

  // Ascending user id; each filter applies when its key is set (the login time only with both
  // ends). Selections and paging follow the administration list rule.
  ListPage<dto::UserListResponse> GetUserList(bool paging, const dto::UserListRequest& request);

  // The user names, and the avatars (empty ones included), of the rows with these ids.
  common::Result<std::vector<std::string>> GetUserNames(const std::vector<int64_t>& ids);
  common::Result<std::vector<std::string>> GetUserAvatars(const std::vector<int64_t>& ids);

  // Every role of every status, ordered by role_sort, then role_id; empty when the read fails.
  std::vector<dto::RoleListResponse> GetAllRoles();

  // Stores a new user with its role links; the avatar file gets the user name as prefix. A
  // name that is taken fails with "新增用户 <name> 失败，该用户名已经存在！".
  common::Status CreateUser(const dto::SaveUser& save, const RoleAssignment& roles);

  // The one change transaction of a user row: writes the present fields (an empty avatar never
  // clears the stored one), refreshes update_time and, with a role list, replaces the role
  // links. A rename to a name that another user holds fails with
  // "修改用户 <name> 失败，该用户名已经存在！". stored_avatar, when given, receives the avatar
  // text after the file was claimed.
  common::Status UpdateUser(const dto::SaveUser& save, const std::optional<RoleAssignment>& roles,
                            std::string* stored_avatar = nullptr);

  // Removes the users, their role links and their inbox rows (not their avatar files).
  common::Status DeleteUser(const std::vector<int64_t>& ids);

  // Replaces the user's role links.
  common::Status AddAuthRole(int64_t user_id, const RoleAssignment& roles);

  // Empties the stored avatar; no file is touched.
  common::Status CleanUserAvatar(int64_t user_id);

  // Sets the password hash of every listed user, in list order, and returns their names. An id
  // without a user fails the whole reset with "record not found".
  common::Result<std::vector<std::string>> BatchResetPwd(const std::vector<int64_t>& ids,
                                                         const std::string& password_hash,
                                                         const std::string& update_by);

  // Inserts one user per record in order and returns how many were stored. A name that is
  // taken by then fails the whole import with "用户账号 <name> 已存在".
  common::Result<int64_t> BatchImportUsers(const std::vector<dto::SaveUser>& users);

 private:
  dal::Gorm& db_;
};

// The display texts of the workbook columns.
std::string SexText(std::string_view code);
dto::UserExportResponse ToUserExportRow(const dto::UserListResponse& row);

}  // namespace service
