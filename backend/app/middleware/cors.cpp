/*
 * Puts one fixed set of cross-origin headers on the answer to each request that runs the step, and
 * ends OPTIONS requests there with an empty 204.
 */
#include "app/middleware/cors.h"

#include <string>
#include <utility>

namespace middleware {

namespace {

// Made once: the step runs for every request.
const std::pair<std::string, std::string> kHeaders[] = {
    {"Access-Control-Allow-Origin", "*"},
    {"Access-Control-Allow-Methods", "POST, GET, OPTIONS, PUT, DELETE, UPDATE"},
    {"Access-Control-Allow-Headers",
     "Origin, X-Requested-With, Content-Type, Accept, Authorization, isToken, "
     "repeatSubmit, interval, noErrorHandler"},
    {"Access-Control-Expose-Headers",
     "Content-Length, Access-Control-Allow-Origin, Access-Control-Allow-Headers, "
     "Cache-Control, Content-Language, Content-Type"},
    {"Access-Control-Allow-Credentials", "true"},
};

}  // namespace

http::Handler Cors() {
  return [](http::Context& ctx) {
    for (const auto& [name, value] : kHeaders) ctx.SetHeader(name, value);
    // Browsers send a preflight without credentials, so it must end before a sign-in check could
    // refuse it. The headers are set first so that this 204 carries them too.
    if (ctx.Method() == "OPTIONS") ctx.AbortWithStatus(204);
  };
}

}  // namespace middleware
