#pragma once
// Reading a request body by its content type: form fields for url-encoded and multipart bodies,
// JSON for every other body (what the web client sends).

#include <string>
#include <string_view>

#include "app/controller/bind_form.h"
#include "framework/http/context.h"
#include "framework/record/record.h"
#include "platform/result.h"

namespace controller {

inline bool IsFormBody(const http::Context& ctx) {
  const std::string type = ctx.GetHeader("Content-Type");
  return type.rfind("application/x-www-form-urlencoded", 0) == 0 ||
         type.rfind("multipart/form-data", 0) == 0;
}

template <record::Described T>
common::Status BindByContentType(const http::Context& ctx, T& request) {
  if (IsFormBody(ctx)) return BindFormFields(ctx, request);
  return record::FromJsonText(ctx.Body(), request);
}

}  // namespace controller
