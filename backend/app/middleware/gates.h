#pragma once
// The request gates that the route table puts in front of handlers. Each factory returns one
// step; a refusing gate writes its answer and stops the chain, a passing one lets it go on.

#include <initializer_list>
#include <string>

#include "framework/http/context.h"
#include "framework/http/router.h"

namespace middleware {

// The sign-in check, appended to the "/api" group after the two public rows.
http::Handler AuthMiddleware();

// The head rule of the routes behind the sign-in check: the part of that check that needs no
// store (a token present, well formed, signed with our secret and within its times) is made on
// the request's head, so that no one without it has a body read.
http::HeadRule SignedInHeadRule();

// The head rule of the public rows (captcha, login): small bodies only.
http::HeadRule PublicHeadRule();

// The permission gate of one row, bound to one permission string, or to several of which the
// user must hold any one. Runs after the sign-in check.
http::Handler HasPerm(std::initializer_list<std::string> perms);

// The same gate run from inside a handler, where whether it applies depends on the request (an
// export whose empty template needs only a sign-in). False when it refused and answered.
bool PassesPermGate(http::Context& ctx, std::initializer_list<std::string> perms);

// The login-log gate of POST /login: runs the handler, then records the attempt.
http::Handler LogininforMiddleware();

// The logout-log gate of POST /logout: runs the handler, then records the sign-out.
http::Handler LogoutinforMiddleware();

}  // namespace middleware
