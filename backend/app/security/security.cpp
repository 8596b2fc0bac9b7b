#include "app/security/security.h"

#include "app/service/system/user_lookup.h"
#include "app/token/token.h"
#include "framework/dal/gorm.h"

namespace security {

std::optional<dto::UserTokenResponse> GetAuthUser(const http::Context& ctx) {
  auto record = token::GetAuhtUser(ctx);
  if (!record.ok()) return std::nullopt;
  return std::move(*record);
}

int64_t GetAuthUserId(const http::Context& ctx) {
  auto record = GetAuthUser(ctx);
  return record ? record->user_id : 0;
}

std::string GetAuthUserName(const http::Context& ctx) {
  auto record = GetAuthUser(ctx);
  return record ? record->user_name : std::string();
}

bool HasPerm(int64_t user_id, std::string_view perm) {
  return service::UserHasPerms(user_id, {std::string(perm)});
}

}  // namespace security
