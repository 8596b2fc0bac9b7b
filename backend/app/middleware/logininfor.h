#pragma once
// The login-log gate of POST /login and the logout-log gate of POST /logout (declared in
// gates.h). Both run the handler, read its answer from the response body and hand one row to the
// background writer of the login log; neither changes the answer.

#include <string>
#include <string_view>

#include "app/middleware/gates.h"

namespace middleware {

// "code" and "msg" of a captured JSON answer; code 0 and empty text when it is not one.
struct CapturedAnswer {
  int code = 0;
  std::string msg;
};
CapturedAnswer ReadCapturedAnswer(std::string_view body);

}  // namespace middleware
