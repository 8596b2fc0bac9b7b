#include "app/security/security.h"

#include "app/service/system/user_lookup.h"
#include "app/token/token.h"
#include "framework/dal/gorm.h"

namespace security {
namespace {

const std::string kAuthUserValue = "security.authUser";

}  // namespace

void KeepAuthUser(http::Context& ctx, dto::UserTokenResponse record) {
  ctx.Set(kAuthUserValue, std::move(record));
}

std::optional<dto::UserTokenResponse> GetAuthUser(const http::Context& ctx) {
  if (const auto* kept = ctx.Get<dto::UserTokenResponse>(kAuthUserValue)) return *kept;
  auto record = token::GetAuhtUser(ctx);
  if (!record.ok()) return std::nullopt;
  return std::move(*record);
}

int64_t GetAuthUserId(const http::Context& ctx) {
  if (const auto* kept = ctx.Get<dto::UserTokenResponse>(kAuthUserValue)) return kept->user_id;
  auto record = GetAuthUser(ctx);
  return record ? record->user_id : 0;
}

std::string GetAuthUserName(const http::Context& ctx) {
  if (const auto* kept = ctx.Get<dto::UserTokenResponse>(kAuthUserValue)) return kept->user_name;
  auto record = GetAuthUser(ctx);
  return record ? record->user_name : std::string();
}

bool HasPerm(int64_t user_id, std::string_view perm) {
  return service::UserHasPerms(user_id, {std::string(perm)});
}

}  // namespace security
