/*
 * Wraps the login and logout handlers to write the login log. Each step runs its handler through
 * Next, then reads the outcome from the JSON body left in the response. Login records both success
 * and failure, logout only success.
 */
#include "app/middleware/logininfor.h"

#include <nlohmann/json.hpp>

#include "app/dto/system/login_body.h"
#include "app/model/system/sys_logininfor.h"
#include "app/security/security.h"
#include "app/service/system/logininfor_service.h"
#include "common/ip_address/ip_address.h"
#include "common/utils/client_ip.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"
#include "framework/response/response.h"

namespace middleware {
namespace {

ip_address::IpAddress Locate(const http::Context& ctx) {
  std::string ip = utils::GetClientIP(ctx.RemoteAddr(), ctx.GetHeader("X-Forwarded-For"),
                                      ctx.GetHeader("X-Real-IP"));
  return ip_address::GetAddress(ip, ctx.GetHeader("User-Agent"));
}

void Record(const ip_address::IpAddress& where, std::string user_name, std::string_view status,
            std::string msg, const datetime::Datetime& time) {
  service::LogininforService::CreateSysLogininfor(std::move(user_name), where.ip, where.addr,
                                                  where.browser, where.os, std::string(status),
                                                  std::move(msg), time);
}

}  // namespace

// Parsing does not throw: a body that is no JSON object, or a field that is missing or of another
// type, leaves the defaults in place. For example, {"code":500,"msg":null} sets code to 500 and
// leaves msg alone.
CapturedAnswer ReadCapturedAnswer(std::string_view body) {
  CapturedAnswer out;
  auto parsed = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) return out;
  if (auto code = parsed.find("code"); code != parsed.end() && code->is_number_integer())
    out.code = code->get<int>();
  if (auto msg = parsed.find("msg"); msg != parsed.end() && msg->is_string())
    out.msg = msg->get<std::string>();
  return out;
}

http::Handler LogininforMiddleware() {
  return [](http::Context& ctx) {
    // The body stays in the request, so the handler reads it again unchanged.
    dto::LoginRequest body;
    // An unreadable body is answered here, so the handler never runs and no log row is written.
    if (auto read = record::FromJsonText(ctx.Body(), body); !read.ok()) {
      response::Response::NewError()
          .SetCode(response::kCodeBadRequest)
          .SetMsg(read.error())
          .Json(ctx);
      ctx.Abort();
      return;
    }
    // Client and time are taken before the handler runs, so the row carries the moment of the
    // attempt, not of its answer.
    ip_address::IpAddress where = Locate(ctx);
    datetime::Datetime time = datetime::Datetime::Now();
    ctx.Next();

    CapturedAnswer answer = ReadCapturedAnswer(ctx.response().body);
    if (answer.code == response::kCodeSuccess) {
      Record(where, std::move(body.username), model::kLoginSuccess, "登录成功", time);
    } else {
      // The message the client was given becomes the logged reason.
      Record(where, std::move(body.username), model::kLoginFailure, std::move(answer.msg), time);
    }
  };
}

http::Handler LogoutinforMiddleware() {
  return [](http::Context& ctx) {
    // Read while the sign-in record still exists: the handler deletes it.
    std::string user_name = security::GetAuthUserName(ctx);
    ctx.Next();
    // A sign-out that did not succeed leaves no row.
    if (ReadCapturedAnswer(ctx.response().body).code != response::kCodeSuccess) return;
    // Shares the success status with logins; only the message tells the two apart.
    Record(Locate(ctx), std::move(user_name), model::kLoginSuccess, "退出成功",
           datetime::Datetime::Now());
  };
}

}  // namespace middleware
