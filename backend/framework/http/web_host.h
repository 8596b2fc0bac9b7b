#pragma once
// The web-client host: the engine step that answers every path outside the API and the two
// upload folders with a file of the built-in client, falling back to its entry page so that the
// client's own routes ("/login", "/index") load the application.

#include "framework/http/context.h"
#include "framework/http/engine.h"
#include "framework/http/web_fs.h"
#include "platform/result.h"

namespace http {

// The step over a client tree, which must outlive it. Paths that begin with "/api/", "/upFiles/"
// or "/tempPic/" pass on untouched; every other request is answered here and the chain stops:
//   - a name holding ".." anywhere: status 404 (finished by the not-found answer);
//   - a file of the tree: 200 with the type from ContentTypeByExt and the whole file;
//   - anything else (no such file, a folder, an empty segment): the entry page "index.html" as
//     "text/html; charset=utf-8", or status 404 when the tree has none.
// The method is not looked at; answers carry no caching headers and are never compressed.
Handler WebClientHost(const WebFs& tree);

// Opens the built-in client tree and appends its host step to the engine's steps.
common::Status RegisterFrontendMiddleware(Engine& engine);

}  // namespace http
