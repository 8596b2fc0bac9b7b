#pragma once
// Binding a request record from the query string or the form fields of a request.

#include <optional>
#include <string>

#include "framework/http/context.h"
#include "framework/record/record.h"
#include "platform/result.h"

namespace controller {

template <class T>
common::Status BindFormFields(const http::Context& ctx, T& request) {
  return record::FromForm([&](const std::string& key) { return ctx.FormValue(key); }, request);
}

// The query string alone, whatever the body holds.
template <class T>
common::Status BindQueryFields(const http::Context& ctx, T& request) {
  return record::FromForm([&](const std::string& key) { return ctx.Query(key); }, request);
}

}  // namespace controller
