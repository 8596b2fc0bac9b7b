#pragma once
// The signed-in user of the current request. The sign-in check keeps the record it read in the
// request, so later calls cost nothing; before that check (or without it) a call verifies the
// token and reads the record itself. Any failure reads as "nobody": no record, id 0, empty name.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/dto/system/user_detail_response.h"
#include "app/dto/system/user_token_response.h"
#include "framework/http/context.h"

namespace security {

std::optional<dto::UserTokenResponse> GetAuthUser(const http::Context& ctx);
// Keeps the record the sign-in check read for the rest of the request.
void KeepAuthUser(http::Context& ctx, dto::UserTokenResponse record);
int64_t GetAuthUserId(const http::Context& ctx);
// The signed-in user's row: the one the sign-in check read (and found enabled) in this request,
// else read now. Only for reading: a request that changes the row reads it again itself.
dto::UserDetailResponse GetAuthUserRow(const http::Context& ctx);
void KeepAuthUserRow(http::Context& ctx, dto::UserDetailResponse row);
std::string GetAuthUserName(const http::Context& ctx);

// Whether the user holds perm through an enabled role and an enabled menu entry (user 1 is not
// special here; the permission gate lets it through before asking). A failed query is its error.
common::Result<bool> HasPerm(int64_t user_id, std::string_view perm);

}  // namespace security
