#include "app/middleware/cors.h"

namespace middleware {

http::Handler Cors() {
  return [](http::Context& ctx) {
    ctx.SetHeader("Access-Control-Allow-Origin", "*");
    ctx.SetHeader("Access-Control-Allow-Methods", "POST, GET, OPTIONS, PUT, DELETE, UPDATE");
    ctx.SetHeader("Access-Control-Allow-Headers",
                  "Origin, X-Requested-With, Content-Type, Accept, Authorization, isToken, "
                  "repeatSubmit, interval, noErrorHandler");
    ctx.SetHeader("Access-Control-Expose-Headers",
                  "Content-Length, Access-Control-Allow-Origin, Access-Control-Allow-Headers, "
                  "Cache-Control, Content-Language, Content-Type");
    ctx.SetHeader("Access-Control-Allow-Credentials", "true");
    if (ctx.Method() == "OPTIONS") ctx.AbortWithStatus(204);
  };
}

}  // namespace middleware
