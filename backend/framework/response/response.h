#pragma once
// The answer envelope: one flat JSON object with "code", "msg" and the data keys side by side.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "framework/record/write_json.h"
#include "platform/result.h"

namespace http {
class Context;
}

namespace response {

inline constexpr int kCodeSuccess = 200;
inline constexpr int kCodeError = 500;
inline constexpr int kCodeBadRequest = 400;
inline constexpr int kCodeUnauthorized = 401;
inline constexpr int kCodeForbidden = 601;

// What a request that failed because a store could not be reached is told.
inline constexpr std::string_view kDatabaseUnavailable = "数据库暂时不可用，请稍后再试";
inline constexpr std::string_view kCacheUnavailable = "缓存服务暂时不可用，请稍后再试";

// The message of a failure as the client is told it: the error's own text, or for a store that
// could not be reached, which store it was.
std::string_view FailureMessage(const common::Error& error);

class Response {
 public:
  // HTTP 200, code 200, "成功".
  static Response NewSuccess();
  // HTTP 200, code 500, "失败".
  static Response NewError();

  Response& SetCode(int code) {
    code_ = code;
    return *this;
  }
  Response& SetMsg(std::string msg) {
    msg_ = std::move(msg);
    return *this;
  }
  // The keys "code" and "msg" are refused silently. The value is written to JSON at once, so
  // it need not outlive the call.
  template <class V>
  Response& SetData(const std::string& key, const V& value) {
    if (key != "code" && key != "msg") data_[key] = record::JsonText(value);
    return *this;
  }
  template <class Rows>
  Response& SetPageData(const Rows& rows, int64_t total) {
    data_["rows"] = record::JsonText(rows);
    data_["total"] = std::to_string(total);
    return *this;
  }
  // Every envelope goes out as HTTP 200; its code says how the request went.
  int status() const { return kHttpStatus; }
  int code() const { return code_; }
  const std::string& msg() const { return msg_; }

  // The JSON text of the answer.
  std::string Body() const;
  // Writes the answer with "application/json; charset=utf-8".
  void Json(http::Context& ctx) const;

 private:
  Response(int code, std::string msg) : code_(code), msg_(std::move(msg)) {}

  static constexpr int kHttpStatus = 200;
  int code_;
  std::string msg_;
  // Each data key with the JSON text of its value; a std::map keeps the keys in byte order.
  std::map<std::string, std::string> data_;
};

// Writes a flat object directly (endpoints that answer without the envelope).
void WriteJson(http::Context& ctx, const nlohmann::ordered_json& object);

}  // namespace response
