/*
 * Turns HTTP requests on user rows into service calls: a handler binds its input, applies the
 * checks that depend on the signed-in user, and leaves the storing to service::UserService over
 * the shared database handle. A failure ends the handler at once, so log entries and success
 * answers follow only a completed change. Changes sent as a whole user body start in
 * ReadUserChange, and single password changes end in StorePassword. The profile handlers take the
 * user id from the sign-in, not from the request. Permissions sit in the route table at the end,
 * except for the one that Export checks itself.
 */
#include "app/controller/system/user_controller.h"

#include "app/controller/answers.h"
#include "app/controller/bind_form.h"
#include "app/controller/workbook_answer.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "app/dto/system/auth_user_info_response.h"
#include "app/dto/system/user_export_response.h"
#include "app/dto/system/user_list_request.h"
#include "app/dto/system/user_request.h"
#include "app/dto/system/user_save.h"
#include "app/middleware/gates.h"
#include "app/model/system/sys_user.h"
#include "app/security/security.h"
#include "app/service/system/user_import.h"
#include "app/service/system/user_lookup.h"
#include "app/service/system/user_service.h"
#include "app/utils/oper_log_utils.h"
#include "common/excel/excel_exporter.h"
#include "common/password/password.h"
#include "common/upload/temp_file.h"
#include "common/upload/upload.h"
#include "common/utils/string_utils.h"
#include "framework/dal/gorm.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"
#include "framework/response/response.h"

namespace controller {
namespace {

// Shared texts, so that ReadUserChange and the handlers that make these checks themselves answer
// the same case in the same words.
constexpr std::string_view kSuperUserRefusal = "超级管理员账号只能由超级管理员本人修改！";
constexpr std::string_view kUserMissing = "用户不存在";
constexpr std::string_view kOldPasswordWrong = "旧密码输入错误";
// Both avatar uploads look for this form field; a file sent under another name counts as no file.
constexpr std::string_view kAvatarField = "avatarfile";

// The handle is dereferenced without a check, so the database must be open before the first
// handler runs.
dal::Gorm& Db() { return *dal::GormDb(); }

// A new password for one user, stored through the one change transaction of a user row.
common::Status StorePassword(int64_t user_id, const std::string& plain,
                             std::optional<std::string> update_by) {
  // Hashing comes first: if it fails, no update has been started and the stored password stays as
  // it was.
  auto hash = password::HashPassword(plain);
  if (!hash.ok()) return std::move(hash).TakeError();
  dto::SaveUser save;
  save.user_id = user_id;
  save.password = std::move(*hash);
  // Without a name the member is left unset, which is how a user's own password change goes
  // through.
  if (update_by) save.update_by = std::move(*update_by);
  // The empty second argument means that no role assignment goes along with the password.
  return service::UserService(Db()).UpdateUser(save, std::nullopt);
}

// A password change by its owner or for them: the old password must match the stored row.
common::Status ChangePassword(const dto::UserDetailResponse& stored_user,
                              const std::string& old_password, const std::string& new_password,
                              std::optional<std::string> update_by) {
  // The stored hash goes first and the typed password second. The check runs before any hashing or
  // storing, so a wrong old password changes nothing.
  if (!password::ComparePassword(stored_user.password, old_password))
    return common::MakeError(std::string(kOldPasswordWrong));
  return StorePassword(stored_user.user_id, new_password, std::move(update_by));
}

// Query or form keys, and over them a JSON body when one was sent.
template <class T>
common::Status BindFormOrJson(const http::Context& ctx, T& request) {
  // The fields are bound first so that the JSON body, read last, wins where both carry the same
  // key.
  RETURN_IF_ERROR(BindFormFields(ctx, request));
  const std::string content_type = ctx.GetHeader("Content-Type");
  // "form" occurs in both "application/x-www-form-urlencoded" and "multipart/form-data"; such a
  // body holds form fields and must not reach the JSON parser.
  if (content_type.find("form") != std::string::npos) return common::Ok();
  size_t first = ctx.Body().find_first_not_of(" \t\r\n");
  // An empty or blank body is no error: a request that sends its keys in the query alone succeeds
  // here instead of failing in the parser.
  if (first == std::string::npos) return common::Ok();
  return record::FromJsonText(ctx.Body(), request);
}

// A path id that is missing or not an integer counts as 0.
int64_t PathId(const http::Context& ctx, std::string_view name) {
  // "12" gives 12, while "abc" or a missing parameter gives 0. Callers test for an id above 0, so
  // 0 stands for "no user chosen".
  int64_t id = 0;
  if (!record::ParseInteger(ctx.Param(name), id).ok()) return 0;
  return id;
}

// Only the super user itself may change the super user.
bool RefusedForSuperUser(const http::Context& ctx, int64_t target_id) {
  // With user 1 as target, caller 5 is refused and caller 1 is not; with user 7 as target, this
  // check refuses nobody.
  return target_id == model::kSuperUserId && security::GetAuthUserId(ctx) != model::kSuperUserId;
}

// The start of every change of a user row by the user pages: the body, the user it names, and
// the refusals for a missing user and for user 1 changed by anyone else.
common::Status ReadUserChange(const http::Context& ctx, dto::UpdateUserRequest& request,
                              dto::UserDetailResponse& stored_user) {
  // The body has to be parsed before its user id can be looked up. On success stored_user holds
  // the row as it was before the change, which callers use for their log text.
  RETURN_IF_ERROR(record::FromJsonText(ctx.Body(), request));
  stored_user = service::GetUserByUserId(Db(), request.user_id);
  // The lookup reports a missing user as a row with id 0, not as an error.
  if (stored_user.user_id == 0) return common::MakeError(std::string(kUserMissing));
  if (RefusedForSuperUser(ctx, request.user_id))
    return common::MakeError(std::string(kSuperUserRefusal));
  return common::Ok();
}

// The label of a user in the operation log: "test1" and "测试用户1" give "test1_测试用户1". It reads the
// stored row, so the text does not depend on names in the request.
std::string NamesOf(const dto::UserDetailResponse& user) {
  return user.user_name + "_" + user.nick_name;
}

// The separator goes before each item except the first: "a" and "b" with ", " give "a, b", and an
// empty list gives an empty string.
std::string Join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

dto::AuthUserInfoResponse AuthUserInfo(int64_t user_id) {
  dto::AuthUserInfoResponse info;
  // The cast assigns the base part alone; admin and the roles belong to the derived type and are
  // filled below.
  static_cast<dto::UserDetailResponse&>(info) = service::GetUserByUserId(Db(), user_id);
  // Both follow the id read, so an id without a user shows the empty user with no roles.
  info.admin = info.user_id == model::kSuperUserId;
  info.roles = service::GetRoleListByUserId(Db(), info.user_id);
  return info;
}

// The super role is offered only when the user shown is the super user. This depends on the user
// shown, not on the caller, and id 0, a user still to be created, loses the role as well.
std::vector<dto::RoleListResponse> RoleChoices(int64_t shown_user_id) {
  std::vector<dto::RoleListResponse> roles = service::UserService(Db()).GetAllRoles();
  if (shown_user_id != model::kSuperUserId) {
    std::erase_if(roles, [](const dto::RoleListResponse& role) {
      return role.role_id == service::kSuperRoleId;
    });
  }
  return roles;
}

// Stores the multipart "avatarfile" in the avatar folder under a time-stamped name and gives the
// avatar URL of the stored file.
common::Result<std::string> StoreAvatarUpload(const http::Context& ctx) {
  const http::FormPart* part = ctx.FormFile(kAvatarField);
  // Ends before an upload is set up, so a request without the file stores nothing.
  if (part == nullptr) return common::MakeError("http: no such file");
  // The type limit is part of the upload's setup and therefore in place before Save runs.
  upload::Upload up =
      upload::New("avatar", {upload::SetLimitType({"image/jpeg", "image/png", "image/svg+xml"})});
  up.SetFile(upload::FileFromPart(*part));
  auto saved = up.Save();
  if (!saved.ok()) return std::move(saved).TakeError();
  // Nothing is put between folder and name, so url_path has to bring its own closing slash: "x/"
  // and "a.png" give "/x/a.png".
  return "/" + saved->url_path + saved->file_name;
}

}  // namespace

void UserController::List(http::Context& ctx) {
  dto::UserListRequest request;
  if (auto bound = BindFormFields(ctx, request); !bound.ok()) return Fail(ctx, bound);
  // The flag is fixed to true here, whereas Export passes true only when no rows were selected.
  auto page = service::UserService(Db()).GetUserList(true, request);
  response::Response::NewSuccess().SetPageData(page.rows, page.total).Json(ctx);
}

// Serves two routes. "/system/user/" has no userId, so PathId gives 0 and the answer holds the
// role choices alone; with an id above 0 the user and the ids of its roles are added.
void UserController::Detail(http::Context& ctx) {
  const int64_t user_id = PathId(ctx, "userId");
  response::Response answer = response::Response::NewSuccess();
  if (user_id > 0) {
    dto::AuthUserInfoResponse info = AuthUserInfo(user_id);
    std::vector<int64_t> role_ids;
    for (const auto& role : info.roles) role_ids.push_back(role.role_id);
    answer.SetData("data", info).SetData("roleIds", role_ids);
  }
  answer.SetData("roles", RoleChoices(user_id)).Json(ctx);
}

void UserController::Create(http::Context& ctx) {
  dto::CreateUserRequest request;
  // BindJsonOrFail has already answered when it returns false, so the handler must only return; a
  // second answer would follow otherwise.
  if (!BindJsonOrFail(ctx, request)) return;
  const std::string taken = "新增用户 " + request.user_name + " 失败，该用户名已经存在！";
  // A free name comes back as user id 0. The check precedes the hashing, so a taken name costs no
  // hash.
  if (service::GetUserByUsername(Db(), request.user_name).user_id > 0) return Fail(ctx, taken);
  auto hash = password::HashPassword(request.password);
  if (!hash.ok()) return Fail(ctx, hash);

  dto::SaveUser save;
  save.user_name = request.user_name;
  save.nick_name = request.nick_name;
  save.email = request.email;
  save.phonenumber = request.phonenumber;
  save.sex = request.sex;
  save.avatar = request.avatar;
  save.password = std::move(*hash);
  save.status = request.status;
  save.remark = request.remark;
  save.create_by = security::GetAuthUserName(ctx);
  const auto roles =
      service::RolesRequestedBy(security::GetAuthUserId(ctx), std::move(request.role_ids));
  if (auto stored = service::UserService(Db()).CreateUser(save, roles); !stored.ok())
    return Fail(ctx, stored);
  // No stored row was read here, so the label is built from the request in the same form that
  // NamesOf uses.
  utils::WriteOperLog(ctx, "用户新增[" + request.user_name + "_" + request.nick_name + "]",
                      utils::kBusinessInsert);
  Succeed(ctx);
}

void UserController::Update(http::Context& ctx) {
  dto::UpdateUserRequest request;
  dto::UserDetailResponse stored_user;
  if (auto read = ReadUserChange(ctx, request, stored_user); !read.ok()) return Fail(ctx, read);
  // The lookup is needed only for a changed name. If user 7 asks for a name held by user 9, it is
  // refused; if the lookup finds user 7 itself, the change goes on.
  if (stored_user.user_name != request.user_name) {
    int64_t holder = service::GetUserByUsername(Db(), request.user_name).user_id;
    if (holder > 0 && holder != request.user_id)
      return Fail(ctx, "修改用户 " + request.user_name + " 失败，该用户名已经存在！");
  }

  // The password is not copied from the body; it changes only through the password handlers.
  dto::SaveUser save;
  save.user_id = request.user_id;
  save.user_name = request.user_name;
  save.nick_name = request.nick_name;
  save.email = request.email;
  save.phonenumber = request.phonenumber;
  save.sex = request.sex;
  save.avatar = request.avatar;
  save.status = request.status;
  save.remark = request.remark;
  save.update_by = security::GetAuthUserName(ctx);
  std::optional<service::RoleAssignment> roles;
  // An absent list and an empty one differ: without role_ids the assignment stays unset, while an
  // empty list still goes through RolesRequestedBy and is passed on.
  if (request.role_ids)
    roles = service::RolesRequestedBy(security::GetAuthUserId(ctx), std::move(*request.role_ids));
  if (auto changed = service::UserService(Db()).UpdateUser(save, roles); !changed.ok())
    return Fail(ctx, changed);
  utils::WriteOperLog(ctx, "用户修改[" + request.user_name + "_" + request.nick_name + "]",
                      utils::kBusinessUpdate);
  Succeed(ctx);
}

void UserController::Remove(http::Context& ctx) {
  // The path carries one or more ids, such as "3,5,8"; if the list cannot be parsed, nothing is
  // deleted.
  auto ids = utils::StringToIntSlice(ctx.Param("userIds"), ",");
  if (!ids.ok()) return Fail(ctx, ids);
  const int64_t me = security::GetAuthUserId(ctx);
  // One forbidden id refuses the whole list: "3,1,8" deletes neither 3 nor 8. The same holds for
  // the caller's own id below.
  if (std::find(ids->begin(), ids->end(), model::kSuperUserId) != ids->end())
    return Fail(ctx, "超级管理员无法删除！");
  if (std::find(ids->begin(), ids->end(), me) != ids->end()) return Fail(ctx, "当前用户无法删除！");

  service::UserService users(Db());
  // Names and avatars are read before the deletion, while the rows can still be found: the log
  // needs the names and the file cleanup needs the avatars.
  auto names = users.GetUserNames(*ids);
  if (!names.ok()) return FailAs(ctx, "获取用户信息失败: ", names);
  auto avatars = users.GetUserAvatars(*ids);
  if (!avatars.ok()) return FailAs(ctx, "获取用户头像失败: ", avatars);
  if (auto removed = users.DeleteUser(*ids); !removed.ok()) return Fail(ctx, removed);
  utils::WriteOperLog(ctx, "删除用户[" + Join(*names, ", ") + "]", utils::kBusinessDelete);

  // Only files that lie directly in the avatar folder; a failed removal changes nothing.
  for (const std::string& avatar : *avatars) {
    // Files go last, so a failed deletion leaves the users their pictures. An avatar for which
    // AvatarFilePath gives no path is skipped.
    if (auto file = service::AvatarFilePath(avatar)) std::remove(file->c_str());
  }
  Succeed(ctx);
}

void UserController::ChangeStatus(http::Context& ctx) {
  dto::UpdateUserRequest request;
  dto::UserDetailResponse stored_user;
  if (auto read = ReadUserChange(ctx, request, stored_user); !read.ok()) return Fail(ctx, read);

  // Only the status is taken from the body; other user fields sent with it are ignored.
  dto::SaveUser save;
  save.user_id = request.user_id;
  save.status = request.status;
  save.update_by = security::GetAuthUserName(ctx);
  if (auto changed = service::UserService(Db()).UpdateUser(save, std::nullopt); !changed.ok())
    return Fail(ctx, changed);
  // The wording is for the log alone: "0" reads as enabled, "1" as disabled, and another value
  // such as "2" is logged as "未知状态(2)".
  std::string word = request.status == "0"   ? "启用"
                     : request.status == "1" ? "停用"
                                             : "未知状态(" + request.status + ")";
  utils::WriteOperLog(ctx, "设置用户[" + NamesOf(stored_user) + "]的账号状态为：" + word,
                      utils::kBusinessUpdate);
  Succeed(ctx);
}

void UserController::AuthRole(http::Context& ctx) {
  const int64_t user_id = PathId(ctx, "userId");
  dto::AuthUserInfoResponse user;
  // Stays empty for id 0, so every role choice is then answered as not held.
  std::vector<int64_t> held;
  if (user_id > 0) {
    user = AuthUserInfo(user_id);
    for (const auto& role : user.roles) held.push_back(role.role_id);
  }
  std::vector<dto::RoleListResponse> roles = RoleChoices(user_id);
  // Marks the roles the user holds: with 3 and 5 held, the choices 3, 4 and 5 get true, false and
  // true. For the super user the flags stay as the service gave them.
  if (user_id != model::kSuperUserId) {
    for (auto& role : roles)
      role.flag = std::find(held.begin(), held.end(), role.role_id) != held.end();
  }
  response::Response::NewSuccess().SetData("user", user).SetData("roles", roles).Json(ctx);
}

// The input comes as form fields with the roles as one text such as "3,5", so ReadUserChange
// cannot be used; its two refusals are repeated here in the same order.
void UserController::AddAuthRole(http::Context& ctx) {
  dto::AddUserAuthRoleRequest request;
  if (auto bound = BindFormFields(ctx, request); !bound.ok()) return Fail(ctx, bound);
  auto role_ids = utils::StringToIntSlice(request.role_ids, ",");
  if (!role_ids.ok()) return Fail(ctx, role_ids);
  dto::UserDetailResponse stored_user = service::GetUserByUserId(Db(), request.user_id);
  if (stored_user.user_id == 0) return Fail(ctx, kUserMissing);
  if (RefusedForSuperUser(ctx, request.user_id)) return Fail(ctx, kSuperUserRefusal);

  const auto roles = service::RolesRequestedBy(security::GetAuthUserId(ctx), std::move(*role_ids));
  if (auto changed = service::UserService(Db()).AddAuthRole(request.user_id, roles); !changed.ok())
    return Fail(ctx, changed);
  utils::WriteOperLog(ctx, "给用户[" + NamesOf(stored_user) + "]分配角色", utils::kBusinessGrant);
  Succeed(ctx);
}

// Stores the file and answers its URL without touching a user row; the URL reaches a row when it
// is sent as the avatar of Create or Update.
void UserController::UserAvatar(http::Context& ctx) {
  auto avatar = StoreAvatarUpload(ctx);
  if (!avatar.ok()) return Fail(ctx, avatar);
  response::Response::NewSuccess().SetData("imgUrl", *avatar).Json(ctx);
}

void UserController::DeleteUserAvatar(http::Context& ctx) {
  dto::CleanUserAvatarRequest request;
  if (!BindJsonOrFail(ctx, request)) return;
  // Id 0 names no user, so the request is turned down before the service is called.
  if (request.user_id == 0) {
    return Fail(ctx,
                "Key: 'CleanUserAvatarRequest.UserId' Error:Field validation for 'UserId' "
                "failed on the 'required' tag");
  }
  if (RefusedForSuperUser(ctx, request.user_id)) return Fail(ctx, kSuperUserRefusal);
  if (auto cleared = service::UserService(Db()).CleanUserAvatar(request.user_id); !cleared.ok())
    return Fail(ctx, cleared);
  Succeed(ctx);
}

// Sets the password without asking for the old one, unlike ChangePassword; the route therefore has
// a permission of its own.
void UserController::ResetPwd(http::Context& ctx) {
  dto::UpdateUserRequest request;
  dto::UserDetailResponse stored_user;
  if (auto read = ReadUserChange(ctx, request, stored_user); !read.ok()) return Fail(ctx, read);
  if (auto changed =
          StorePassword(request.user_id, request.password, security::GetAuthUserName(ctx));
      !changed.ok())
    return Fail(ctx, changed);
  utils::WriteOperLog(ctx, "重置用户[" + NamesOf(stored_user) + "]的密码", utils::kBusinessUpdate);
  Succeed(ctx);
}

void UserController::EditUserPwdById(http::Context& ctx) {
  dto::EditUserPwdRequest request;
  if (auto bound = BindFormOrJson(ctx, request); !bound.ok()) return Fail(ctx, bound);
  // The stored row is needed for its password hash, so the old password asked for is that of the
  // user being changed, not of the caller.
  dto::UserDetailResponse stored_user = service::GetUserByUserId(Db(), request.user_id);
  // Checked before the comparison, so an unknown id is reported as a missing user and not as a
  // wrong old password.
  if (stored_user.user_id == 0) return Fail(ctx, kUserMissing);
  if (auto changed = ChangePassword(stored_user, request.old_password, request.new_password,
                                    security::GetAuthUserName(ctx));
      !changed.ok())
    return Fail(ctx, changed);
  utils::WriteOperLog(ctx, "修改用户[" + NamesOf(stored_user) + "]的密码", utils::kBusinessUpdate);
  Succeed(ctx);
}

void UserController::ResetPwdBatchByIds(http::Context& ctx) {
  dto::ResetPwdBatchRequest request;
  if (!BindJsonOrFail(ctx, request)) return;
  // The whole list is checked before anything is hashed or stored, so one refused id leaves the
  // passwords of all listed users unchanged.
  for (int64_t id : request.ids)
    if (RefusedForSuperUser(ctx, id)) return Fail(ctx, kSuperUserRefusal);
  // Hashed once, outside the batch, and the one result is handed over for the whole list.
  auto hash = password::HashPassword(request.password);
  if (!hash.ok()) return Fail(ctx, hash);
  // The batch returns the user names, which saves a separate read for the log entry.
  auto names =
      service::UserService(Db()).BatchResetPwd(request.ids, *hash, security::GetAuthUserName(ctx));
  if (!names.ok()) return Fail(ctx, names);
  utils::WriteOperLog(ctx, "批量重置用户账号[" + Join(*names, ", ") + "]的密码",
                      utils::kBusinessUpdate);
  Succeed(ctx);
}

void UserController::GetProfile(http::Context& ctx) {
  dto::AuthUserInfoResponse info = AuthUserInfo(security::GetAuthUserId(ctx));
  // The role names become one text for display, for example "A,B"; a user without roles gets an
  // empty text.
  std::string role_group = Join(service::GetRoleNamesByUserId(Db(), info.user_id), ",");
  response::Response::NewSuccess().SetData("data", info).SetData("roleGroup", role_group).Json(ctx);
}

void UserController::UserProfileUpdateAvatar(http::Context& ctx) {
  auto avatar = StoreAvatarUpload(ctx);
  if (!avatar.ok()) return Fail(ctx, avatar);
  auto me = security::GetAuthUser(ctx);
  dto::SaveUser save;
  // Without a signed-in user the id falls back to 0 and the owner name to an empty string.
  save.user_id = me ? me->user_id : 0;
  save.avatar = *avatar;
  save.avatar_owner_name = me ? me->user_name : std::string();
  std::string stored_avatar;
  // UpdateUser reports the avatar it stored through the last argument, and that value is answered,
  // not the URL of the upload. Keep the two apart when changing this.
  if (auto changed = service::UserService(Db()).UpdateUser(save, std::nullopt, &stored_avatar);
      !changed.ok())
    return Fail(ctx, changed);
  response::Response::NewSuccess().SetData("imgUrl", stored_avatar).Json(ctx);
}

void UserController::UpdateProfile(http::Context& ctx) {
  dto::UpdateProfileRequest request;
  if (!BindJsonOrFail(ctx, request)) return;
  dto::SaveUser save;
  // The id comes from the sign-in, so the body cannot point at another user. Just the four fields
  // below are copied; user name, status and roles cannot be changed on this path.
  save.user_id = security::GetAuthUserId(ctx);
  save.nick_name = request.nick_name;
  save.email = request.email;
  save.phonenumber = request.phonenumber;
  save.sex = request.sex;
  if (auto changed = service::UserService(Db()).UpdateUser(save, std::nullopt); !changed.ok())
    return Fail(ctx, changed);
  Succeed(ctx);
}

void UserController::UserProfileUpdatePwd(http::Context& ctx) {
  dto::UserProfileUpdatePwdRequest request;
  if (auto bound = BindFormOrJson(ctx, request); !bound.ok()) return Fail(ctx, bound);
  dto::UserDetailResponse me = service::GetUserByUserId(Db(), security::GetAuthUserId(ctx));
  // No updater name is passed, so StorePassword leaves update_by unset, unlike in EditUserPwdById.
  if (auto changed = ChangePassword(me, request.old_password, request.new_password, std::nullopt);
      !changed.ok())
    return Fail(ctx, changed);
  Succeed(ctx);
}

void UserController::ImportData(http::Context& ctx) {
  auto stored = upload::StoreFormFile(ctx, "file");
  if (!stored.ok()) return Fail(ctx, service::HtmlEscape(stored.error()));
  service::UserService users(Db());
  // The import reads the upload through its path, so "stored" has to stay in scope until this call
  // returns.
  auto count =
      service::ImportUsersFromWorkbook(users, Db(), stored->path(), security::GetAuthUserName(ctx));
  if (!count.ok()) return Fail(ctx, count);
  const std::string n = std::to_string(*count);
  utils::WriteOperLog(ctx, "批量导入用户资料[共" + n + "条数据]", utils::kBusinessImport);
  response::Response::NewSuccess().SetMsg("导入成功，共 " + n + " 条数据").Json(ctx);
}

// Builds either a template with sample rows or the real list, then sends both through the same
// writer. It takes the same filter as List, so an export can follow what the page shows.
void UserController::Export(http::Context& ctx) {
  dto::UserListRequest request;
  if (auto bound = BindFormFields(ctx, request); !bound.ok()) return Fail(ctx, bound);

  excel::ExportOptions options = excel::StandardExportOptions();
  std::vector<dto::UserExportResponse> rows;
  if (request.is_template) {
    // Columns left out of the template; the two names are set in red because they are the ones
    // that both sample rows fill.
    options.exclude_fields = {"user_id", "status", "login_ip", "login_date", "create_time"};
    options.red_font_fields = {"user_name", "nick_name"};
    // The first row shows every template column filled in; the second sets the two names and
    // leaves the rest at their defaults, as the shortest example.
    rows.resize(2);
    rows[0].user_name = "test1";
    rows[0].nick_name = "测试用户1";
    rows[0].sex = "男";
    rows[0].phonenumber = "13800138000";
    rows[0].email = "test1@example.com";
    rows[0].remark = "这是一条完整的示例数据";
    rows[1].user_name = "test2";
    rows[1].nick_name = "测试用户2";
  } else {
    // The export row has no gate of its own: the template needs only a sign-in.
    if (!middleware::PassesPermGate(ctx, {"system:user:export"})) return;
    // Without a selection the flag is true, as in List; with selected rows it is false. The
    // selection itself travels inside the request.
    auto page = service::UserService(Db()).GetUserList(request.selections.empty(), request);
    rows.reserve(page.rows.size());
    for (const auto& row : page.rows) rows.push_back(service::ToUserExportRow(row));
  }

  SendRecordWorkbook(ctx, "user", rows, std::move(options));
}

}  // namespace controller

namespace router {

// Detail stands here twice because the add page and the edit page need different permissions. Rows
// with an empty gate list carry no permission: the four profile routes act on the signed-in user,
// and Export checks in its handler. GET "/system/user/profile" also fits "/system/user/:userId"
// above it, so the table counts on fixed segments winning over parameters.
std::vector<RouteRow> SystemUserRoutes() {
  using controller::UserController;
  return {
      {"GET", "/system/user/list", Bind(&UserController::List), {PermGate({"system:user:list"})}},
      {"GET", "/system/user/", Bind(&UserController::Detail), {PermGate({"system:user:add"})}},
      {"GET",
       "/system/user/:userId",
       Bind(&UserController::Detail),
       {PermGate({"system:user:edit", "system:user:editPwd"})}},
      {"POST", "/system/user", Bind(&UserController::Create), {PermGate({"system:user:add"})}},
      {"PUT", "/system/user", Bind(&UserController::Update), {PermGate({"system:user:edit"})}},
      {"DELETE",
       "/system/user/:userIds",
       Bind(&UserController::Remove),
       {PermGate({"system:user:remove"})}},
      {"PUT",
       "/system/user/changeStatus",
       Bind(&UserController::ChangeStatus),
       {PermGate({"system:user:edit"})}},
      {"GET",
       "/system/user/authRole/:userId",
       Bind(&UserController::AuthRole),
       {PermGate({"system:user:role"})}},
      {"PUT",
       "/system/user/authRole",
       Bind(&UserController::AddAuthRole),
       {PermGate({"system:user:role"})}},
      {"POST",
       "/system/user/userAvatar",
       Bind(&UserController::UserAvatar),
       {PermGate({"system:user:add", "system:user:edit"})}},
      {"PUT",
       "/system/user/deleteUserAvatar",
       Bind(&UserController::DeleteUserAvatar),
       {PermGate({"system:user:edit"})}},
      {"PUT",
       "/system/user/resetPwd",
       Bind(&UserController::ResetPwd),
       {PermGate({"system:user:resetPwd"})}},
      {"PUT",
       "/system/user/editUserPwdById",
       Bind(&UserController::EditUserPwdById),
       {PermGate({"system:user:editPwd"})}},
      {"PUT",
       "/system/user/resetPwdBatchByIds",
       Bind(&UserController::ResetPwdBatchByIds),
       {PermGate({"system:user:resetPwd"})}},
      {"GET", "/system/user/profile", Bind(&UserController::GetProfile), {}},
      {"POST", "/system/user/profile/avatar", Bind(&UserController::UserProfileUpdateAvatar), {}},
      {"PUT", "/system/user/profile", Bind(&UserController::UpdateProfile), {}},
      {"PUT", "/system/user/profile/updatePwd", Bind(&UserController::UserProfileUpdatePwd), {}},
      {"POST",
       "/system/user/importData",
       Bind(&UserController::ImportData),
       {PermGate({"system:user:import"})}},
      {"POST", "/system/user/export", Bind(&UserController::Export), {}},
  };
}

}  // namespace router
