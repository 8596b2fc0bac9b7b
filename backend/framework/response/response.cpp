#include "framework/response/response.h"

#include "framework/http/context.h"

namespace response {

Response Response::NewSuccess() { return Response(kCodeSuccess, "成功"); }
Response Response::NewError() { return Response(kCodeError, "失败"); }

Response& Response::SetDataMap(const nlohmann::ordered_json& map) {
  if (!map.is_object()) return *this;
  for (auto it = map.begin(); it != map.end(); ++it)
    if (it.key() != "code" && it.key() != "msg") data_[it.key()] = it.value();
  return *this;
}

std::string Response::Body() const {
  // Keys in byte order: a std::map of the envelope's keys and the data keys together.
  std::map<std::string, const nlohmann::ordered_json*> keys;
  nlohmann::ordered_json code = code_, msg = msg_;
  for (const auto& [key, value] : data_) keys[key] = &value;
  keys["code"] = &code;
  keys["msg"] = &msg;
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [key, value] : keys) object[key] = *value;
  return DumpJson(object);
}

void Response::Json(http::Context& ctx) const {
  ctx.Data(status_, "application/json; charset=utf-8", Body());
}

std::string DumpJson(const nlohmann::ordered_json& value) {
  std::string raw = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  std::string out;
  out.reserve(raw.size() + 16);
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < raw.size() && raw[i + 1] == '\x80' &&
               (raw[i + 2] == '\xA8' || raw[i + 2] == '\xA9')) {
      out += raw[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

void WriteJson(http::Context& ctx, const nlohmann::ordered_json& object) {
  std::map<std::string, const nlohmann::ordered_json*> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys[it.key()] = &it.value();
  nlohmann::ordered_json sorted = nlohmann::ordered_json::object();
  for (const auto& [key, value] : keys) sorted[key] = *value;
  ctx.Data(200, "application/json; charset=utf-8", DumpJson(sorted));
}

}  // namespace response
