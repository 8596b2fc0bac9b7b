#pragma once
// The two plain answers of the handlers, a failure with its reason and a bare success, and the
// JSON body binding that answers its own failure.

#include <string>
#include <string_view>

#include "framework/http/context.h"
#include "framework/record/record.h"
#include "framework/response/response.h"

namespace controller {

// Code 500 with the reason as "msg".
inline void Fail(http::Context& ctx, std::string_view message) {
  response::Response::NewError().SetMsg(std::string(message)).Json(ctx);
}

// Code 200, "成功".
inline void Succeed(http::Context& ctx) { response::Response::NewSuccess().Json(ctx); }

// Reads the JSON body into request; when it cannot, answers code 500 with the binder's text
// and gives false.
template <record::Described T>
bool BindJsonOrFail(http::Context& ctx, T& request) {
  auto bound = record::FromJsonText(ctx.Body(), request);
  if (!bound.ok()) Fail(ctx, bound.error());
  return bound.ok();
}

}  // namespace controller
