#include "framework/response/response.h"

#include "framework/http/context.h"
#include "framework/record/json_writer.h"

namespace response {
namespace {

constexpr std::string_view kJsonType = "application/json; charset=utf-8";

}  // namespace

std::string_view FailureMessage(const common::Error& error) {
  if (error.kind == common::ErrorKind::kUnavailable) {
    if (error.store == common::Store::kDatabase) return kDatabaseUnavailable;
    if (error.store == common::Store::kCache) return kCacheUnavailable;
  }
  return error.message;
}

Response Response::NewSuccess() { return Response(kCodeSuccess, "成功"); }
Response Response::NewError() { return Response(kCodeError, "失败"); }

std::string Response::Body() const {
  size_t size = msg_.size() + 32;
  for (const auto& [key, value] : data_) size += key.size() + value.size() + 4;
  std::string out;
  out.reserve(size);
  record::JsonWriter w(out);
  w.BeginObject();
  // "code" and "msg" take their byte-order places among the data keys.
  bool code_written = false, msg_written = false;
  const auto write_code = [&] {
    w.Key("code");
    w.Int(code_);
    code_written = true;
  };
  const auto write_msg = [&] {
    w.Key("msg");
    w.String(msg_);
    msg_written = true;
  };
  for (const auto& [key, value] : data_) {
    if (!code_written && key > "code") write_code();
    if (!msg_written && key > "msg") write_msg();
    w.Key(key);
    w.Fragment(value);
  }
  if (!code_written) write_code();
  if (!msg_written) write_msg();
  w.EndObject();
  return out;
}

void Response::Json(http::Context& ctx) const {
  // Made once: every envelope goes out through here.
  static const std::string json_type(kJsonType);
  ctx.Data(kHttpStatus, json_type, Body());
}

void WriteJson(http::Context& ctx, const nlohmann::ordered_json& object) {
  std::map<std::string_view, const nlohmann::ordered_json*> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys[it.key()] = &it.value();
  std::string out;
  record::JsonWriter w(out);
  w.BeginObject();
  for (const auto& [key, value] : keys) {
    w.Key(key);
    w.Value(*value);
  }
  w.EndObject();
  ctx.Data(200, std::string(kJsonType), std::move(out));
}

}  // namespace response
