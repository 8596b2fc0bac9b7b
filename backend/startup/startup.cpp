#include "startup/startup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/router/router.h"
#include "app/service/database/database_backup_service.h"
#include "app/service/files/partner_number_key.h"
#include "common/ip_address/ip_address.h"
#include "config/config.h"
#include "framework/dal/dal.h"
#include "framework/dal/gorm.h"
#include "framework/dal/local_servers.h"
#include "framework/http/http_server.h"
#include "framework/log/log.h"
#include "platform/open_url.h"
#include "platform/signals.h"
#include "startup/public_address.h"

namespace startup {
namespace {

constexpr const char* kDisplayName = "合同管理系统";
const std::string kEquals(50, '=');
const std::string kHyphens(50, '-');

[[noreturn]] void EndProcess(int status) {
  std::fflush(stderr);
  std::fflush(stdout);
  // Worker threads may still be inside requests: end without running static destructors.
  std::_Exit(status);
}

void ApplyIpLocationSettings(const config::Config& config) {
  ip_address::Settings settings = ip_address::GetSettings();
  const config::IpLocationConfig& loc = config.ip_location;
  if (!loc.ip9_url.empty()) settings.ip9_url = loc.ip9_url;
  if (!loc.tencent_url.empty()) settings.tencent_url = loc.tencent_url;
  if (!loc.tencent_key.empty()) settings.tencent_key = loc.tencent_key;
  if (!loc.tencent_referer.empty()) settings.tencent_referer = loc.tencent_referer;
  if (!loc.ipinfo_url.empty()) settings.ipinfo_url = loc.ipinfo_url;
  if (!loc.ipapi_url.empty()) settings.ipapi_url = loc.ipapi_url;
  ip_address::SetSettings(std::move(settings));
}

// Prints the wide-area line: the task's answer if it comes within a second.
void PrintWideAreaLine(std::future<std::string>& wide_area, const std::string& listen_address) {
  if (wide_area.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
    logging::Line("  • 广域网访问   : http://<公网IP>" + listen_address +
                  "（获取超时，需公网IP映射到本机）");
    return;
  }
  std::string address = wide_area.get();
  if (address.empty())
    logging::Line("  • 广域网访问   : http://<公网IP>" + listen_address + "（需公网IP映射到本机）");
  else
    logging::Line("  • 广域网访问   : " + address);
}

// What a stop signal meets: the engine once it serves, else the start still running.
struct StopState {
  std::mutex mutex;
  http::Engine* serving = nullptr;
  std::chrono::seconds grace{10};
};

StopState& Stopping() {
  static auto* state = new StopState;
  return *state;
}

void OnStopSignal() {
  StopState& state = Stopping();
  std::lock_guard lock(state.mutex);
  logging::Line("收到停止信号，正在停止服务 ...");
  if (state.serving) {
    // Serve returns once the requests in progress are answered; RunServer then shuts down.
    state.serving->Stop(state.grace);
    return;
  }
  // Nothing is served yet; the lock keeps the start from beginning to serve meanwhile.
  ShutdownApp();
  EndProcess(0);
}

void StartBrowserTask(const std::string& url) {
  std::thread([url] {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    if (platform::OpenUrl(url).ok())
      logging::Line("已自动打开浏览器：" + url);
    else
      logging::Line("自动打开浏览器失败，请手动访问 " + url);
  }).detach();
}

}  // namespace

void ShutdownApp() {
  service::DatabaseBackupService(dal::GormDb()).StopAutoBackup();
  dal::CloseDal();
  dal::ShutdownChildren();
}

int RunServer() {
  const config::Config& config = config::Data();
  ApplyIpLocationSettings(config);

  platform::IgnoreSigpipe();
  // Every connection and every file being sent holds a descriptor.
  http::RaiseOpenFileLimit();
  if (config.http.shutdown_grace_seconds > 0)
    Stopping().grace = std::chrono::seconds(config.http.shutdown_grace_seconds);
  platform::StartSignalWaiter([](int) { OnStopSignal(); });

  dal::WatchChildren();
  dal::StartDependencies({.display_name = kDisplayName,
                          .mysql_port = config.mysql.port,
                          .redis_port = config.redis.port});
  dal::InitDal(dal::DalConfigFromSettings(config));
  // A database prepared before partner numbers had their unique key gets it now.
  if (auto keyed = service::EnsurePartnerNumberKey(*dal::GormDb()); !keyed.ok())
    logging::Line("往来单位编号的唯一索引未能建立：" + keyed.error());

  auto engine = router::BuildServerEngine();
  if (!engine.ok()) {
    logging::Line(engine.error());
    return 2;
  }

  service::DatabaseBackupService(dal::GormDb()).InitAutoBackup();

  const std::string listen_address = ":" + std::to_string(config.server.port);
  if (!(*engine)->Listen("", static_cast<int>(config.server.port)).ok()) {
    logging::Line("端口 " + listen_address +
                  " 被占用，无法启动。请关闭占用该端口的程序，或修改 application.yaml 中的 "
                  "server.port 后重试。");
    return 1;
  }

  // One place in the channel: the task never waits for a reader, a late answer is dropped.
  auto wide_area_promise = std::make_shared<std::promise<std::string>>();
  std::future<std::string> wide_area = wide_area_promise->get_future();
  std::thread([wide_area_promise, listen_address, &config] {
    wide_area_promise->set_value(WideAreaAddress(config, listen_address));
  }).detach();

  const std::string local_address = "http://localhost" + listen_address;
  logging::Line(kHyphens);
  logging::Line("所有服务已就绪：");
  logging::Line("  • 本机访问地址 : " + local_address);
  logging::Line("  • 局域网访问   : http://<本机IP>" + listen_address);
  PrintWideAreaLine(wide_area, listen_address);
  logging::Line("正在自动打开浏览器 ...");
  logging::Line("【提示】不支持 IE 浏览器，请使用 Chrome、Edge、Firefox 等现代浏览器");
  StartBrowserTask(local_address);
  logging::Line("服务启动成功，正在监听 " + listen_address);
  logging::Line(kEquals);
  logging::Line("【重要提示】请勿关闭此窗口！");
  logging::Line("关闭此窗口将自动停止 MySQL / Redis，系统将立即停止服务。");
  logging::Line("如需停止系统，直接关闭此窗口即可。");
  logging::Line(kEquals);

  {
    std::lock_guard lock(Stopping().mutex);
    Stopping().serving = engine->get();
  }
  common::Status served = (*engine)->Serve();
  if (!served.ok()) {
    logging::Line("服务运行失败: " + served.error());
    return 1;
  }
  // Stopped by the signal: no connection is accepted any more and the requests in progress have
  // been answered (or their grace is over), so the pools can close under no one.
  ShutdownApp();
  logging::Line("服务已停止。");
  EndProcess(0);
}

}  // namespace startup
