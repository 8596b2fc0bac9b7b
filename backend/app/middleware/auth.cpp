#include "app/middleware/auth.h"

#include <optional>
#include <string>
#include <vector>

#include "app/model/system/sys_user.h"
#include "app/security/security.h"
#include "app/service/system/user_lookup.h"
#include "app/token/token.h"
#include "config/config.h"
#include "framework/dal/gorm.h"
#include "framework/response/response.h"

namespace middleware {
namespace {

// A captcha or login request is a few hundred bytes.
constexpr size_t kPublicBodyMax = 64 * 1024;

void Refuse(http::Context& ctx, int code, std::string_view msg) {
  response::Response::NewError().SetCode(code).SetMsg(std::string(msg)).Json(ctx);
  ctx.Abort();
}

// A check that could not be made is a failure of the request (code 500, an unreachable store
// named as such), never a refusal of the user: the sign-in record stays, so the user is still
// signed in once the store is back.
void FailCheck(http::Context& ctx, const common::Error& error) {
  Refuse(ctx, response::kCodeError, response::FailureMessage(error));
}

// The user's row as it is now; nullopt when it does not let the user in (missing or disabled).
common::Result<std::optional<dto::UserDetailResponse>> EnabledUser(int64_t user_id) {
  dal::Gorm* db = dal::GormDb();
  if (db == nullptr) return dal::DatabaseClosed();
  ASSIGN_OR_RETURN(dto::UserDetailResponse user, service::ReadUserByUserId(*db, user_id));
  if (user.user_id == 0 || user.status != model::kStatusNormal)
    return std::optional<dto::UserDetailResponse>();
  return std::optional(std::move(user));
}

}  // namespace

bool NeedsRenewal(const datetime::Datetime& expire_time, const datetime::Datetime& now) {
  return expire_time < now.Add(kRenewWithin);
}

http::Handler AuthMiddleware() {
  return [](http::Context& ctx) {
    auto record = token::GetAuthUser(ctx);
    if (!record.ok()) {
      if (record.kind() == common::ErrorKind::kUnavailable)
        return FailCheck(ctx, record.error_value());
      return Refuse(ctx, response::kCodeUnauthorized, "未登录");
    }
    if (NeedsRenewal(record->expire_time, datetime::Datetime::Now()))
      token::RefreshToken(ctx, *record);
    auto user = EnabledUser(record->user_id);
    if (!user.ok()) return FailCheck(ctx, user.error_value());
    if (!*user) return Refuse(ctx, response::kCodeForbidden, "用户被禁用");
    security::KeepAuthUser(ctx, std::move(*record));
    security::KeepAuthUserRow(ctx, std::move(**user));
  };
}

http::HeadRule SignedInHeadRule() {
  http::HeadRule rule;
  rule.admit = [](const http::Request& head) {
    auto field = head.headers.find(config::Data().token.header);
    return token::SignInIdOf(field == head.headers.end() ? std::string_view() : field->second).ok();
  };
  return rule;
}

http::HeadRule PublicHeadRule() {
  http::HeadRule rule;
  rule.max_body = kPublicBodyMax;
  return rule;
}

http::Handler HasPerm(std::initializer_list<std::string> perms) {
  return [perms = std::vector<std::string>(perms)](http::Context& ctx) {
    int64_t user_id = security::GetAuthUserId(ctx);
    if (user_id == model::kSuperUserId) return;
    if (user_id > 0) {
      auto held = service::UserHasPerms(user_id, perms);
      if (!held.ok()) return FailCheck(ctx, held.error_value());
      if (*held) return;
    }
    Refuse(ctx, response::kCodeForbidden, "权限不足");
  };
}

bool PassesPermGate(http::Context& ctx, std::initializer_list<std::string> perms) {
  HasPerm(perms)(ctx);
  return !ctx.IsAborted();
}

}  // namespace middleware
