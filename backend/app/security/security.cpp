/*
 * Answers who is signed in, looking first at what the request context holds and only then at the
 * token or the database. Two separate slots hold the sign-in record and the user's row. The
 * getters never fill them, so without an earlier Keep call each lookup repeats the slow path.
 */
#include "app/security/security.h"

#include "app/service/system/user_lookup.h"
#include "app/token/token.h"
#include "framework/dal/gorm.h"

namespace security {
namespace {

const std::string kAuthUserValue = "security.authUser";
const std::string kAuthUserRowValue = "security.authUserRow";

}  // namespace

void KeepAuthUser(http::Context& ctx, dto::UserTokenResponse record) {
  ctx.Set(kAuthUserValue, std::move(record));
}

std::optional<dto::UserTokenResponse> GetAuthUser(const http::Context& ctx) {
  if (const auto* kept = ctx.Get<dto::UserTokenResponse>(kAuthUserValue)) return *kept;
  auto record = token::GetAuthUser(ctx);
  if (!record.ok()) return std::nullopt;
  return std::move(*record);
}

int64_t GetAuthUserId(const http::Context& ctx) {
  // Reading through the pointer spares the copy of the whole record that GetAuthUser makes.
  if (const auto* kept = ctx.Get<dto::UserTokenResponse>(kAuthUserValue)) return kept->user_id;
  auto record = GetAuthUser(ctx);
  return record ? record->user_id : 0;
}

dto::UserDetailResponse GetAuthUserRow(const http::Context& ctx) {
  if (const auto* kept = ctx.Get<dto::UserDetailResponse>(kAuthUserRowValue)) return *kept;
  int64_t user_id = GetAuthUserId(ctx);
  dal::Gorm* db = dal::GormDb();
  // Id 0 means nobody is signed in, so the empty row is returned without a query.
  if (user_id == 0 || db == nullptr) return {};
  return service::GetUserByUserId(*db, user_id);
}

void KeepAuthUserRow(http::Context& ctx, dto::UserDetailResponse row) {
  ctx.Set(kAuthUserRowValue, std::move(row));
}

std::string GetAuthUserName(const http::Context& ctx) {
  if (const auto* kept = ctx.Get<dto::UserTokenResponse>(kAuthUserValue)) return kept->user_name;
  auto record = GetAuthUser(ctx);
  return record ? record->user_name : std::string();
}

common::Result<bool> HasPerm(int64_t user_id, std::string_view perm) {
  return service::UserHasPerms(user_id, {std::string(perm)});
}

}  // namespace security
