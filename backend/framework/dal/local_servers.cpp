/*
 * Brings up the MySQL and Redis servers that lie in folders next to the executable and reports
 * their state on the console. StartDependencies drives the start: it rewrites each configuration
 * file before launching the server that reads it, then polls both ports. Both launches go through
 * StartServer, which hands the process to the platform layer under a label and a restart policy.
 * That record is the only link to the later calls: ShutdownChildren and WatchChildren take no
 * handles and work on whatever was recorded.
 */
#include "framework/dal/local_servers.h"

#include <string.h>

#include <filesystem>
#include <thread>

#include "framework/dal/dal.h"
#include "framework/dal/mysql_config_file.h"
#include "framework/log/log.h"
#include "platform/executable.h"
#include "platform/port_probe.h"
#include "platform/process.h"

namespace dal {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Longest wait for one port probe, both before a launch and in the settle loop.
constexpr milliseconds kBusyProbe{500};
constexpr milliseconds kSettlePoll{250};

bool LocalPortAnswers(int64_t port, milliseconds timeout) {
  return platform::IsPortOpen("127.0.0.1", port, timeout);
}

// A path whose status cannot be read counts as missing; this overload hands back the failure
// instead of throwing.
bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::status(path, error).type() != fs::file_type::not_found && !error;
}

struct ServerStart {
  const char* label;   // "MySQL", "Redis"
  const char* folder;  // "MySql", "Redis"
  fs::path program;
  std::string argument;
  platform::ChildPolicy policy;
};

// Rounds up, so that a short pause is not shown as 0: 1 ms gives 1, 1500 ms gives (1500 + 999) /
// 1000 = 2.
std::string Seconds(std::chrono::milliseconds pause) {
  return std::to_string((pause.count() + 999) / 1000) + " 秒";
}

void StartServer(const ServerStart& server, int64_t port) {
  std::string prefix = std::string("  [") + server.label + "] ";
  std::string name = server.program.filename().string();
  if (!Exists(server.program)) {
    logging::Line(prefix + "未找到 " + name + "，已跳过（请确认 " + server.folder + " 目录完整）");
    return;
  }
  // Any listener on the port is taken for the server. This call then records no child, so there is
  // none for it to be watched or stopped by.
  if (LocalPortAnswers(port, kBusyProbe)) {
    logging::Line(prefix + "端口 " + std::to_string(port) + " 已被占用，视为已在运行，跳过启动。");
    return;
  }
  platform::SpawnOptions options;
  options.program = server.program.string();
  options.args = {server.argument};
  auto pid = platform::SpawnRecorded(options, server.label, server.policy);
  if (!pid.ok()) {
    logging::Line(prefix + "启动失败：" + pid.error() + "（若已运行可忽略）");
    return;
  }
  // Reached as soon as the process is spawned; whether it accepts connections is left to the
  // polling loop in StartDependencies.
  logging::Line(prefix + "已启动成功（端口 " + std::to_string(port) + "）。");
}

}  // namespace

void PrepareMyIni(const std::string& base_dir, int64_t port) {
  fs::path mysql_dir = fs::path(base_dir) / "MySql";
  std::string file = (mysql_dir / "my.ini").string();
  auto text = ReadTextFile(file);
  if (!text.ok()) {
    logging::Line("读取 my.ini 失败（MySQL 可能无法启动）：" + text.error());
    return;
  }
  // Must be on disk before StartMySql runs, because mysqld is given this same file through
  // --defaults-file.
  std::string rewritten =
      RewriteMyIniText(*text, mysql_dir.string(), (mysql_dir / "data").string(), port);
  if (auto written = WriteTextFile(file, rewritten); !written.ok()) {
    logging::Line("写入 my.ini 失败（MySQL 可能无法启动）：" + written.error());
  }
}

void PrepareRedisConf(const std::string& base_dir, int64_t port) {
  std::string file = (fs::path(base_dir) / "Redis" / "redis.conf").string();
  // Asked first because ReadTextFile would report a missing file as an error, and here it is
  // passed over silently.
  if (!Exists(file)) return;
  auto text = ReadTextFile(file);
  if (!text.ok()) {
    logging::Line("读取 redis.conf 失败（Redis 可能无法启动）：" + text.error());
    return;
  }
  std::string rewritten = RewriteRedisPortText(*text, port);
  if (rewritten == *text) return;
  if (auto written = WriteTextFile(file, rewritten); !written.ok()) {
    logging::Line("写入 redis.conf 失败（Redis 可能无法启动）：" + written.error());
  }
}

void StartMySql(const std::string& base_dir, int64_t port) {
  fs::path mysql_dir = fs::path(base_dir) / "MySql";
  StartServer({"MySQL", "MySql", mysql_dir / "bin" / kMysqldProgram,
               "--defaults-file=" + (mysql_dir / "my.ini").string(), kMysqlChild},
              port);
}

void StartRedis(const std::string& base_dir, int64_t port) {
  fs::path redis_dir = fs::path(base_dir) / "Redis";
  StartServer({"Redis", "Redis", redis_dir / kRedisServerProgram,
               (redis_dir / "redis.conf").string(), kRedisChild},
              port);
}

void StartDependencies(const LocalServersOptions& options) {
  auto base_dir = platform::ExecutableDir();
  // Every path below hangs on this folder; without it neither server is started and no banner
  // appears.
  if (!base_dir.ok()) return;
  const std::string equals(50, '=');
  logging::Line(equals);
  logging::Line(" " + options.display_name + "启动中 ...");
  logging::Line(equals);
  logging::Line("【1/3】正在写入 MySQL 配置 ...");
  PrepareMyIni(*base_dir, options.mysql_port);
  logging::Line("【2/3】正在启动 MySQL ...");
  StartMySql(*base_dir, options.mysql_port);
  logging::Line("【3/3】正在启动 Redis ...");
  PrepareRedisConf(*base_dir, options.redis_port);
  StartRedis(*base_dir, options.redis_port);
  logging::Line(std::string(50, '-'));
  logging::Line("正在等待 MySQL / Redis 完成初始化（约 10 秒）...");
  // Waits at most the settle time, but no longer than until both servers accept connections.
  auto deadline = std::chrono::steady_clock::now() + options.settle_time;
  while (std::chrono::steady_clock::now() < deadline) {
    // Redis is not probed until MySQL answers. Two slow probes can take about a second, so a pass
    // may end after the deadline.
    if (LocalPortAnswers(options.mysql_port, kBusyProbe) &&
        LocalPortAnswers(options.redis_port, kBusyProbe)) {
      break;
    }
    // The pause is cut to the time left; once the deadline has passed the difference is negative
    // and sleep_for returns at once.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        kSettlePoll, deadline - std::chrono::steady_clock::now()));
  }
  logging::Line("数据库初始化完成。");
}

void ShutdownChildren() {
  for (const platform::ChildStop& stop : platform::StopRecordedChildren()) {
    logging::Line("  [" + stop.name + "] 进程 " + std::to_string(stop.pid) +
                  (stop.killed ? " 未在限时内停止，已强制结束" : " 已停止"));
  }
}

std::string ChildEndLine(const platform::ChildEnd& end) {
  std::string how;
  if (end.signaled) {
    // Gives "KILL" for signal 9, and null for a number without a name, in which case the number
    // stands alone.
    const char* abbrev = sigabbrev_np(end.code);
    how = "被信号 " + std::to_string(end.code) +
          (abbrev ? std::string("（SIG") + abbrev + "）" : "") + "终止";
  } else {
    how = "退出码 " + std::to_string(end.code);
  }
  std::string line = "  [" + end.name + "] 进程 " + std::to_string(end.pid) + " 已意外结束：" + how;
  // Empty when no restart is planned; the line then ends with the cause.
  if (end.restart_in) line += "，" + Seconds(*end.restart_in) + "后重新启动";
  return line;
}

std::string ChildRestartLine(const platform::ChildRestart& restart) {
  // A positive pid marks a successful restart; otherwise error and retry_in are used.
  if (restart.pid > 0)
    return "  [" + restart.name + "] 已重新启动（进程 " + std::to_string(restart.pid) + "）";
  return "  [" + restart.name + "] 重新启动失败：" + restart.error + "，" +
         Seconds(restart.retry_in) + "后再试";
}

void WatchChildren() {
  // The callbacks capture nothing, so they hold no reference to this call's locals.
  platform::WatchRecordedChildren(
      {.on_end = [](const platform::ChildEnd& end) { logging::Line(ChildEndLine(end)); },
       .on_restart =
           [](const platform::ChildRestart& restart) {
             logging::Line(ChildRestartLine(restart));
           }});
}

}  // namespace dal
