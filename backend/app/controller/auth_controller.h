#pragma once
// The captcha, sign-in and sign-out routes.

#include <string>
#include <string_view>
#include <vector>

#include "app/router/route_row.h"
#include "framework/http/context.h"

namespace controller {

class AuthController {
 public:
  // A new digit captcha: "uuid", "img" (PNG in base64), "captchaEnabled".
  void CaptchaImage(http::Context& ctx);
  // Captcha, user, lock-out and password checks, then the token.
  void Login(http::Context& ctx);
  void Logout(http::Context& ctx);
};

// Operating system and browser names of a User-Agent for the sign-in record: the first row of
// each table whose text occurs in it, else "未知".
struct ClientNames {
  std::string os;
  std::string browser;
};
ClientNames ParseUserAgent(std::string_view user_agent);

}  // namespace controller

namespace router {
// GET /captchaImage and POST /login, before the sign-in check.
std::vector<RouteRow> AuthPublicRoutes();
// POST /logout, after it.
std::vector<RouteRow> AuthRoutes();
}  // namespace router
