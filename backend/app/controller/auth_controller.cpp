/*
 * Answers the captcha, sign-in and sign-out requests. Sign-in is a chain of checks in which the
 * first failure answers and returns: body, captcha, user row, lock-out, password. After them the
 * client's details are put on the user, two menu permissions are adjusted, the token is generated
 * and the last sign-in is stored. The failed-password count is kept in Redis under a key ending in
 * the user name; three helpers read, raise and clear it. The route functions at the end bind the
 * handlers and put a logging step before sign-in and sign-out.
 */
#include "app/controller/auth_controller.h"

#include "app/controller/answers.h"

#include <chrono>
#include <cstdint>

#include "app/dto/system/login_body.h"
#include "app/dto/system/user_token_response.h"
#include "app/model/system/record_defaults.h"
#include "app/model/system/sys_user.h"
#include "app/service/list_support.h"
#include "app/service/system/logininfor_service.h"
#include "app/service/system/user_lookup.h"
#include "app/token/token.h"
#include "common/captcha/captcha.h"
#include "common/password/password.h"
#include "common/types/redis_key.h"
#include "common/utils/client_ip.h"
#include "config/config.h"
#include "framework/dal/gorm.h"
#include "framework/dal/redis.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"
#include "framework/record/value_traits.h"
#include "framework/response/response.h"

namespace controller {
namespace {

constexpr std::string_view kCaptchaWrong = "验证码错误";
constexpr std::string_view kUserUnavailable = "用户不存在或被禁用";
constexpr std::string_view kPasswordWrong = "密码错误";
constexpr const char* kUnknown = "未知";

// Reads and removes the stored answer in one step, so each captcha serves one attempt only. A
// failed read is its error.
common::Result<bool> CaptchaPasses(const dto::LoginRequest& request) {
  if (request.uuid.empty()) return false;
  ASSIGN_OR_RETURN(std::string stored, captcha::RedisStore().Get(request.uuid, /*clear=*/true));
  // Without this test an empty code would equal an empty stored answer and pass.
  if (stored.empty()) return false;
  return service::TrimBlanks(stored) == service::TrimBlanks(request.code);
}

// The failed-password count of a user name; missing or unreadable counts as 0.
int64_t FailedPasswords(const std::string& key) {
  dal::RedisClient* redis = dal::RedisDb();
  if (redis == nullptr) return 0;
  auto text = redis->Get(key);
  int64_t count = 0;
  if (!text.ok() || !record::ParseInteger(*text, count).ok()) return 0;
  return count;
}

// Raises the count with a lifetime of lock_time minutes. With no Redis or a lock time of 0 or less
// nothing is counted, so no name gets locked. The result is dropped: the caller answers "wrong
// password" either way.
void CountFailedPassword(const std::string& key) {
  dal::RedisClient* redis = dal::RedisDb();
  int64_t lock_minutes = config::Data().user.password.lock_time;
  // A count without a lifetime would lock the name for ever.
  if (redis == nullptr || lock_minutes <= 0) return;
  (void)redis->IncrWithExpiry(key, std::chrono::minutes(lock_minutes));
}

// Runs after a right password, so that earlier misses do not add up with later ones. A failed
// delete does not stop the sign-in.
void ForgetFailedPasswords(const std::string& key) {
  if (dal::RedisClient* redis = dal::RedisDb()) (void)redis->Del({key});
}

// Names the whole configured lock time, not what is left of it: the remaining lifetime of the
// count is not read.
std::string LockedMessage() {
  return "密码错误次数超过限制，请" + std::to_string(config::Data().user.password.lock_time) +
         "分钟后重试";
}

}  // namespace

ClientNames ParseUserAgent(std::string_view user_agent) {
  auto has = [&](std::string_view text) { return user_agent.find(text) != std::string_view::npos; };
  ClientNames names;
  // The first match wins, and the search is case-sensitive. Android agents commonly contain
  // "Linux" too, so Android has to be tested before it.
  if (has("Windows")) {
    names.os = "Windows";
  } else if (has("Mac OS")) {
    names.os = "Mac OS";
  } else if (has("Android")) {
    names.os = "Android";
  } else if (has("Linux")) {
    names.os = "Linux";
  } else if (has("iPhone") || has("iPad") || has("iOS")) {
    names.os = "iOS";
  } else {
    names.os = kUnknown;
  }
  // Edge agents also contain "Chrome/" and "Safari/", and Chrome agents also contain "Safari/", so
  // the narrower text comes first: "Chrome/120.0 Safari/537.36 Edg/120.0" gives Edge.
  if (has("Edg/")) {
    names.browser = "Edge";
  } else if (has("Chrome/")) {
    names.browser = "Chrome";
  } else if (has("Firefox/")) {
    names.browser = "Firefox";
  } else if (has("Safari/")) {
    names.browser = "Safari";
  } else if (has("Opera/") || has("OPR/")) {
    names.browser = "Opera";
  } else {
    names.browser = kUnknown;
  }
  return names;
}

void AuthController::CaptchaImage(http::Context& ctx) {
  captcha::Generated generated = captcha::Captcha().Generate();
  std::string image = std::move(generated.image);
  // The client gets bare base64 in "img". An image without the prefix is left as it is, since
  // erasing at npos would throw.
  if (size_t at = image.find(captcha::kPngDataUrlPrefix); at != std::string::npos)
    image.erase(at, std::string_view(captcha::kPngDataUrlPrefix).size());
  response::Response::NewSuccess()
      .SetData("uuid", generated.id)
      .SetData("img", image)
      .SetData("captchaEnabled", true)
      .Json(ctx);
}

void AuthController::Login(http::Context& ctx) {
  dto::LoginRequest request;
  // Only an unreadable body answers with the bad-request code; the later failures answer code 500
  // through Fail.
  if (auto read = record::FromJsonText(ctx.Body(), request); !read.ok()) {
    response::Response::NewError()
        .SetCode(response::kCodeBadRequest)
        .SetMsg(read.error())
        .Json(ctx);
    return;
  }
  // This comes before any user is read and uses the captcha up, so a retry after a wrong password
  // needs a new one.
  auto captcha_passes = CaptchaPasses(request);
  if (!captcha_passes.ok()) return Fail(ctx, captcha_passes);
  if (!*captcha_passes) return Fail(ctx, kCaptchaWrong);

  dal::Gorm* db = dal::GormDb();
  if (db == nullptr) return Fail(ctx, common::Status(dal::DatabaseClosed()));
  auto found = service::ReadUserByUsername(*db, request.username);
  // A user that could not be read is an outage to tell as such, not a user that does not exist.
  if (!found.ok()) return Fail(ctx, found);
  dto::UserTokenResponse user = std::move(*found);
  // A missing user has no positive id. Missing and disabled users share one text, so the answer
  // does not tell them apart.
  if (user.user_id <= 0 || user.status != model::kStatusNormal) return Fail(ctx, kUserUnavailable);

  // The key is built from the name as sent, so failures from different clients add up in one
  // count.
  const std::string count_key = types::LoginPasswordErrorKey() + request.username;
  // The count is tested before the password, so a locked name is refused even with the right one.
  // With a limit of 5, counts 0 to 4 go on and the fifth miss locks the name. A limit of 0 refuses
  // everybody, as a missing count already reaches it.
  if (FailedPasswords(count_key) >= config::Data().user.password.max_retry_count)
    return Fail(ctx, LockedMessage());
  if (!password::ComparePassword(user.password, request.password)) {
    CountFailedPassword(count_key);
    return Fail(ctx, kPasswordWrong);
  }
  ForgetFailedPasswords(count_key);

  // Address, system and browser have to be on the user before GenerateToken is handed it below.
  user.ipaddr = utils::GetClientIP(ctx.RemoteAddr(), ctx.GetHeader("X-Forwarded-For"),
                                   ctx.GetHeader("X-Real-IP"));
  ClientNames client = ParseUserAgent(ctx.GetHeader("User-Agent"));
  user.os = std::move(client.os);
  user.browser = std::move(client.browser);

  service::EnsureMenuPermission(*db, user.user_id, service::kInboxMenuName);
  service::RemoveMenuPermission(*db, user.user_id, service::kWithdrawnMenuId);

  auto claims = token::GetClaims();
  if (!claims.ok()) return Fail(ctx, claims);
  auto signed_token = claims->GenerateToken(user);
  if (!signed_token.ok()) return Fail(ctx, signed_token);

  (void)model::UpdateColumnsWithTime<model::SysUser>(
      *db,
      {{"login_ip",
        record::SqlValue(service::ClampUtf8(user.ipaddr, model::SysUser::kLoginIpLength))},
       {"login_date", datetime::Datetime::Now().ToSql()}},
      "user_id = ?", dal::MakeArgs(user.user_id));

  // Reached even when storing login_ip and login_date failed: that result is dropped, as the token
  // has already been generated.
  response::Response::NewSuccess().SetData("token", *signed_token).Json(ctx);
}

void AuthController::Logout(http::Context& ctx) {
  (void)token::DeleteToken(ctx);
  // The answer is success whether or not the token could be deleted.
  response::Response::NewSuccess().Json(ctx);
}

}  // namespace controller

namespace router {

std::vector<RouteRow> AuthPublicRoutes() {
  using controller::AuthController;
  return {
      {"GET", "/captchaImage", Bind(&AuthController::CaptchaImage)},
      {"POST",
       "/login",
       Bind(&AuthController::Login),
       {StepGate(middleware::LogininforMiddleware())}},
  };
}

std::vector<RouteRow> AuthRoutes() {
  using controller::AuthController;
  return {
      {"POST",
       "/logout",
       Bind(&AuthController::Logout),
       {StepGate(middleware::LogoutinforMiddleware())}},
  };
}

}  // namespace router
