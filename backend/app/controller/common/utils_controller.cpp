/*
 * Answers small helper requests: stored files, a permission probe, an address lookup and the help
 * document. The file handlers share one path: the name from the query is resolved to a stored
 * file, backups may need an extra permission, and only then is the file tested, deleted or sent.
 * The helper that does this writes the refusal itself, so a handler that gets nothing back must
 * return without answering again. The routes carry no permission gates; finer checks happen inside
 * the handlers.
 */
#include "app/controller/common/utils_controller.h"

#include "app/controller/answers.h"

#include <filesystem>
#include <string>

#include "app/middleware/gates.h"
#include "app/model/system/sys_user.h"
#include "app/security/security.h"
#include "app/service/common/stored_files.h"
#include "common/ip_address/ip_address.h"
#include "common/utils/client_ip.h"
#include "framework/http/static_files.h"
#include "framework/response/response.h"
#include "platform/executable.h"
#include "platform/open_url.h"

namespace controller {
namespace {

// The direct answer of these endpoints: {"code":200,"data":...,"msg":...}.
void Answer(http::Context& ctx, nlohmann::ordered_json data, const std::string& msg = "success") {
  AnswerDirect(ctx, response::kCodeSuccess, std::move(data), msg);
}

common::Result<bool> HoldsPermission(int64_t user_id, std::string_view perm) {
  // The super user holds every permission without a lookup, so the probe also answers true for a
  // permission text that does not exist.
  if (user_id == model::kSuperUserId) return true;
  return security::HasPerm(user_id, perm);
}

// The path rule plus, for handing out and deleting, the backup permission. Writes the refusal
// itself and gives nothing when the request goes no further.
std::optional<service::StoredFile> ResolveForAction(http::Context& ctx, bool guard_backups) {
  // A missing filename is treated as an empty one, so the refusal is left to the path rule.
  auto file = service::ResolveStoredFile(ctx.Query("filename").value_or(""));
  if (!file.ok()) {
    Fail(ctx, file);
    return std::nullopt;
  }
  // The gate is asked only for backup files. PassesPermGate answers the refusal itself, which is
  // why no Fail follows; adding one would write a second answer.
  if (guard_backups && service::IsBackupFile(*file) &&
      !middleware::PassesPermGate(ctx, {std::string(service::kBackupPermission)})) {
    return std::nullopt;
  }
  return std::move(*file);
}

// A header value cannot carry a line break; nothing else of the name is changed.
std::string HeaderSafe(std::string name) {
  // For example, "a\r\nb.txt" becomes "ab.txt".
  std::erase_if(name, [](char c) { return c == '\r' || c == '\n'; });
  return name;
}

}  // namespace

void UtilsController::FileExit(http::Context& ctx) {
  auto file = ResolveForAction(ctx, /*guard_backups=*/false);
  if (!file) return;
  // A file that does not exist is a successful answer with data false; only a name that the path
  // rule refuses gives a failure.
  Answer(ctx, service::FileExists(file->place));
}

void UtilsController::DelFile(http::Context& ctx) {
  auto file = ResolveForAction(ctx, /*guard_backups=*/true);
  if (!file) return;
  // Contract attachments resolve like other stored files but cannot be deleted here. This test has
  // to stand before the deletion, and it answers with the same text as an illegal path.
  if (service::IsContractAttachment(*file))
    return Fail(ctx, std::string(service::kIllegalFilePath));
  if (auto removed = service::DeleteStoredFile(*file); !removed.ok()) return Fail(ctx, removed);
  Answer(ctx, true, "文件删除成功");
}

void UtilsController::DownloadFile(http::Context& ctx) {
  auto file = ResolveForAction(ctx, /*guard_backups=*/true);
  if (!file) return;
  // Tested before the headers are set, so the usual case of a missing file needs no clean-up. A
  // directory is refused as well.
  if (!service::IsRegularFile(file->place)) return Fail(ctx, std::string(service::kFileMissing));
  ctx.SetHeader("Content-Type", "application/octet-stream");
  ctx.SetHeader("Content-Disposition",
                "attachment; filename=" + HeaderSafe(file->place.filename().string()));
  ctx.SetHeader("Content-Transfer-Encoding", "binary");
  // The headers are already set at this point, so a failed send has to take them back; otherwise
  // the failure answer would reach the browser as a binary attachment.
  if (!http::ServeFile(ctx, file->place).ok()) {
    // The file went away between the test and the sending.
    for (const char* header : {"Content-Disposition", "Content-Transfer-Encoding", "Content-Type"})
      ctx.response().headers.erase(header);
    Fail(ctx, std::string(service::kFileMissing));
  }
}

void UtilsController::GetMenuRoleByUserId(http::Context& ctx) {
  // roleStr wins when both parameters are given; perm is read only when roleStr is absent or
  // empty.
  std::string perm = ctx.Query("roleStr").value_or("");
  if (perm.empty()) perm = ctx.Query("perm").value_or("");
  if (perm.empty()) return Fail(ctx, "权限字符串不能为空");
  // The user comes from the sign-in, not from a parameter, so callers can only probe their own
  // permissions. An id of 0 means that nobody is signed in.
  int64_t user_id = security::GetAuthUserId(ctx);
  if (user_id == 0) return Fail(ctx, "用户未登录");
  auto held = HoldsPermission(user_id, perm);
  if (!held.ok()) return Fail(ctx, held);
  Answer(ctx, *held);
}

void UtilsController::GetLocationInfo(http::Context& ctx) {
  std::string ip = ctx.Query("ip").value_or("");
  // The address is chosen in three steps: the query, then the caller's own address without its
  // port, then loopback, so the lookup below gets a non-empty text.
  if (ip.empty()) ip = utils::ExtractIPFromAddr(ctx.RemoteAddr());
  if (ip.empty()) ip = "127.0.0.1";
  ip_address::IpAddress where = ip_address::GetAddress(ip, ctx.GetHeader("User-Agent"));
  // Keys in byte order, as the envelope writes its own.
  nlohmann::ordered_json data = {{"addr", where.addr}, {"browser", where.browser},
                                 {"city", where.city}, {"ip", where.ip},
                                 {"os", where.os},     {"pro", where.pro}};
  Answer(ctx, std::move(data));
}

void UtilsController::OpenHelpPdf(http::Context& ctx) {
  auto dir = platform::ExecutableDir();
  if (!dir.ok()) return Fail(ctx, "获取程序路径失败");
  std::filesystem::path document = std::filesystem::path(*dir) / "help.pdf";
  std::error_code ec;
  // The error_code overload does not throw; a path that cannot be examined gives false and is
  // answered as missing.
  if (!std::filesystem::exists(document, ec)) return Fail(ctx, "帮助文件不存在：help.pdf");
  // Opens on the desktop of the machine that runs the server, not in the requesting browser.
  if (auto opened = platform::OpenUrl(document.string()); !opened.ok())
    return Fail(ctx, "打开帮助文件失败：" + opened.error());
  // This answer has no data key, unlike those written through Answer.
  response::WriteJson(ctx, {{"code", response::kCodeSuccess}, {"msg", "success"}});
}

}  // namespace controller

namespace router {

std::vector<RouteRow> CommonRoutes() {
  using controller::UtilsController;
  return {
      {"GET", "/common/fileExit", Bind(&UtilsController::FileExit)},
      {"DELETE", "/common/fileDelete", Bind(&UtilsController::DelFile)},
      {"GET", "/common/download", Bind(&UtilsController::DownloadFile)},
      {"GET", "/common/getMenuRoleByUserId", Bind(&UtilsController::GetMenuRoleByUserId)},
      {"GET", "/common/getLocationInfo", Bind(&UtilsController::GetLocationInfo)},
      {"GET", "/common/openHelpPdf", Bind(&UtilsController::OpenHelpPdf)},
  };
}

}  // namespace router
