#pragma once
// The CORS step: opens the API to the web client from any origin.

#include "framework/http/context.h"

namespace middleware {

// Sets the five Access-Control-* headers on the answer (replacing earlier values, so running it
// twice changes nothing); answers OPTIONS with 204 and no body and stops the chain; every other
// method passes on.
http::Handler Cors();

}  // namespace middleware
