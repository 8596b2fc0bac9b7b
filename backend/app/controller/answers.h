#pragma once
// The two plain answers of the handlers: a failure with its reason, and a bare success.

#include <string>
#include <string_view>

#include "framework/http/context.h"
#include "framework/response/response.h"

namespace controller {

// Code 500 with the reason as "msg".
inline void Fail(http::Context& ctx, std::string_view message) {
  response::Response::NewError().SetMsg(std::string(message)).Json(ctx);
}

// Code 200, "成功".
inline void Succeed(http::Context& ctx) { response::Response::NewSuccess().Json(ctx); }

}  // namespace controller
