#pragma once
// The sign-in check and the permission gate (declared in gates.h).
//
// The sign-in check reads the request's sign-in record, renews it when little of it is left,
// and reads the user's current row, so that a user disabled or deleted after signing in is
// refused on the next request. The permission gate lets user 1 through at once and otherwise
// asks the database whether an enabled role of the user holds an enabled menu entry carrying
// one of the gate's strings.

#include <chrono>

#include "app/middleware/gates.h"
#include "framework/datetime/datetime.h"

namespace middleware {

// A sign-in record with less than this left is renewed to the full token.expireTime.
inline constexpr std::chrono::minutes kRenewWithin{20};

// Whether a record lapsing at expire_time is renewed at now.
bool NeedsRenewal(const datetime::Datetime& expire_time, const datetime::Datetime& now);

}  // namespace middleware
