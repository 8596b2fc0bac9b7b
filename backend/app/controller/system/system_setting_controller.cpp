/*
 * Reads and saves the system settings and manages the background image. Settings go through
 * SystemSettingService, while an uploaded image goes to the upload module, and the client gets
 * back its address. Of the four handlers, only Save writes an operation-log row.
 */
#include "app/controller/system/system_setting_controller.h"

#include "app/controller/answers.h"

#include <string>

#include "app/dto/system/setting_save_request.h"
#include "app/service/system/system_setting_service.h"
#include "app/utils/oper_log_utils.h"
#include "common/upload/upload.h"
#include "framework/dal/gorm.h"
#include "framework/record/record.h"
#include "framework/response/response.h"

namespace controller {
namespace {

constexpr std::string_view kBackgroundDir = "background";

service::SystemSettingService Service() { return service::SystemSettingService(*dal::GormDb()); }

}  // namespace

void SystemSettingController::GetInfo(http::Context& ctx) {
  auto info = Service().GetInfo();
  if (!info.ok()) return FailAs(ctx, "获取系统设置失败：", info);
  response::Response::NewSuccess().SetData("data", *info).Json(ctx);
}

void SystemSettingController::Save(http::Context& ctx) {
  dto::SaveRequest request;
  // The body is parsed directly, not through BindJsonOrFail, so that the error can carry its own
  // prefix. Nothing is saved or logged when it fails.
  if (auto bound = record::FromJsonText(ctx.Body(), request); !bound.ok())
    return Fail(ctx, "参数错误：" + bound.error());
  if (auto saved = Service().Save(request); !saved.ok()) return Fail(ctx, saved);
  utils::WriteOperLog(ctx, "修改保存其它参数设置", utils::kBusinessUpdate);
  response::Response::NewSuccess().SetMsg("系统设置保存成功").Json(ctx);
}

void SystemSettingController::UploadBackgroundImage(http::Context& ctx) {
  // The image must arrive in the form field named "file"; without it the pointer is null and must
  // not be dereferenced below.
  const http::FormPart* part = ctx.FormFile("file");
  if (part == nullptr) return Fail(ctx, "http: no such file");
  // The accepted types are fixed before Save runs. "image/jpg" is not a registered media type, but
  // some clients send it for JPEG files.
  upload::Upload up =
      upload::New(kBackgroundDir, {upload::SetLimitType({"image/jpeg", "image/png", "image/jpg"})});
  up.SetFile(upload::FileFromPart(*part));
  auto saved = up.Save();
  if (!saved.ok()) return Fail(ctx, saved);
  // The parts are joined without a slash between them, so url_path must end in one: "x/" and
  // "a.png" give "/x/a.png". The handler does not store this address in the settings.
  response::Response::NewSuccess()
      .SetData("imgUrl", "/" + saved->url_path + saved->file_name)
      .Json(ctx);
}

void SystemSettingController::ClearBackgroundImage(http::Context& ctx) {
  if (auto cleared = Service().ClearBackgroundImage(); !cleared.ok())
    return Fail(ctx, "清除背景图片失败：" + cleared.error());
  response::Response::NewSuccess().SetMsg("背景图片已清除").Json(ctx);
}

}  // namespace controller

namespace router {

std::vector<RouteRow> SystemSettingRoutes() {
  using controller::SystemSettingController;
  return {
      {"GET", "/system/setting/info", Bind(&SystemSettingController::GetInfo)},
      {"POST", "/system/setting/save", Bind(&SystemSettingController::Save)},
      {"POST", "/system/setting/uploadBackground",
       Bind(&SystemSettingController::UploadBackgroundImage)},
      {"POST", "/system/setting/clearBackground",
       Bind(&SystemSettingController::ClearBackgroundImage)},
  };
}

}  // namespace router
