/*
 * Answers client paths from the in-memory tree ahead of later engine steps, and lets the listed
 * prefixes through to them.
 */
#include "framework/http/web_host.h"

#include <string_view>

#include "framework/http/content_type.h"

namespace http {

namespace {

// The closing slash counts: "/api/x" passes on, while "/api" alone gets the entry page.
constexpr std::string_view kPassThrough[] = {"/api/", "/upFiles/", "/tempPic/"};
constexpr std::string_view kEntryPage = "index.html";

// The file bytes live as long as the program, so they are handed out without a copy.
void SendBuiltIn(Context& ctx, const std::string& content_type, std::string_view bytes) {
  ctx.DataFromMemory(200, content_type, bytes);
}

}  // namespace

Handler WebClientHost(const WebFs& tree) {
  return [&tree](Context& ctx) {
    std::string_view path = ctx.Path();
    for (std::string_view prefix : kPassThrough)
      if (path.substr(0, prefix.size()) == prefix) return;

    ctx.Abort();
    std::string_view name = path;
    // Tree names have no leading slash: "/static/js/app.js" is looked up as "static/js/app.js",
    // and "/" becomes the entry page.
    if (!name.empty() && name.front() == '/') name.remove_prefix(1);
    if (name.empty()) name = kEntryPage;
    if (name.find("..") != std::string_view::npos) {
      ctx.Status(404);
      return;
    }
    // "/login" matches no file, so it gets the entry page with status 200.
    if (auto file = tree.Find(name)) {
      SendBuiltIn(ctx, ContentTypeByExt(name), *file);
    } else if (auto entry = tree.Find(kEntryPage)) {
      SendBuiltIn(ctx, "text/html; charset=utf-8", *entry);
    } else {
      ctx.Status(404);
    }
  };
}

common::Status RegisterFrontendMiddleware(Engine& engine) {
  auto tree = WebFs::Embedded();
  if (!tree.ok()) return std::move(tree).TakeError();
  // The handler keeps a reference, which stays valid because the embedded tree is a function-local
  // static.
  engine.Use(WebClientHost(**tree));
  return common::Ok();
}

}  // namespace http
