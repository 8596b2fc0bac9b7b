#include "app/middleware/auth.h"

#include <optional>
#include <string>
#include <vector>

#include "app/model/system/sys_user.h"
#include "app/security/security.h"
#include "app/service/system/user_lookup.h"
#include "app/token/token.h"
#include "framework/dal/gorm.h"
#include "framework/response/response.h"

namespace middleware {
namespace {

void Refuse(http::Context& ctx, int code, const char* msg) {
  response::Response::NewError().SetCode(code).SetMsg(msg).Json(ctx);
  ctx.Abort();
}

// The user's row as it is now, when it lets the user in: missing, unreadable and disabled rows
// all refuse.
std::optional<dto::UserDetailResponse> EnabledUser(int64_t user_id) {
  dal::Gorm* db = dal::GormDb();
  if (db == nullptr) return std::nullopt;
  dto::UserDetailResponse user = service::GetUserByUserId(*db, user_id);
  if (user.user_id == 0 || user.status != model::kStatusNormal) return std::nullopt;
  return user;
}

}  // namespace

bool NeedsRenewal(const datetime::Datetime& expire_time, const datetime::Datetime& now) {
  return expire_time < now.Add(kRenewWithin);
}

http::Handler AuthMiddleware() {
  return [](http::Context& ctx) {
    auto record = token::GetAuthUser(ctx);
    if (!record.ok()) return Refuse(ctx, response::kCodeUnauthorized, "未登录");
    if (NeedsRenewal(record->expire_time, datetime::Datetime::Now()))
      token::RefreshToken(ctx, *record);
    auto user = EnabledUser(record->user_id);
    if (!user) return Refuse(ctx, response::kCodeForbidden, "用户被禁用");
    security::KeepAuthUser(ctx, std::move(*record));
    security::KeepAuthUserRow(ctx, std::move(*user));
  };
}

http::Handler HasPerm(std::initializer_list<std::string> perms) {
  return [perms = std::vector<std::string>(perms)](http::Context& ctx) {
    int64_t user_id = security::GetAuthUserId(ctx);
    if (user_id == model::kSuperUserId) return;
    if (user_id > 0 && service::UserHasPerms(user_id, perms)) return;
    Refuse(ctx, response::kCodeForbidden, "权限不足");
  };
}

bool PassesPermGate(http::Context& ctx, std::initializer_list<std::string> perms) {
  HasPerm(perms)(ctx);
  return !ctx.IsAborted();
}

}  // namespace middleware
