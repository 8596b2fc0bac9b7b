#pragma once
// The plain answers of the handlers: a failure with its reason, a bare success, the direct
// answer outside the envelope, and the JSON body binding that answers its own failure.

#include <nlohmann/json.hpp>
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

// Code 500 with the failure's message (response::FailureMessage): a store that could not be
// reached is told as such.
template <class T>
void Fail(http::Context& ctx, const common::Result<T>& failed) {
  Fail(ctx, response::FailureMessage(failed.error_value()));
}

// Code 500 with the reason led by what failed ("获取系统设置失败：" + reason); a store that could
// not be reached is told as Fail(ctx, failed) tells it, without the lead.
template <class T>
void FailAs(http::Context& ctx, std::string_view lead, const common::Result<T>& failed) {
  if (failed.kind() == common::ErrorKind::kUnavailable) return Fail(ctx, failed);
  Fail(ctx, std::string(lead) + failed.error());
}

// Code 200, "成功".
inline void Succeed(http::Context& ctx) { response::Response::NewSuccess().Json(ctx); }

// Reads the JSON body into request; when it cannot, answers code 500 with the binder's text
// and gives false.
template <record::Described T>
bool BindJsonOrFail(http::Context& ctx, T& request) {
  auto bound = record::FromJsonText(ctx.Body(), request);
  if (!bound.ok()) Fail(ctx, bound);
  return bound.ok();
}

// The direct answer of the endpoints that answer outside the envelope: exactly "code", "data"
// and "msg".
inline void AnswerDirect(http::Context& ctx, int code, nlohmann::ordered_json data,
                         std::string_view msg) {
  nlohmann::ordered_json body = {{"code", code}, {"data", std::move(data)}};
  body["msg"] = std::string(msg);
  response::WriteJson(ctx, body);
}

}  // namespace controller
