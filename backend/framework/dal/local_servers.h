#pragma once
// The MySQL and Redis servers that ship beside the executable (MySql/, Redis/), started as
// children of the server before the data-access handles are opened, watched over while it runs,
// and stopped at shutdown.
// Every outcome is a console line; nothing here stops the start.

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/process.h"

namespace dal {

struct LocalServersOptions {
  std::string display_name;  // the banner's system name
  int64_t mysql_port = 0;
  int64_t redis_port = 0;
  // Upper bound of the wait for both servers; it ends early once both ports answer.
  std::chrono::milliseconds settle_time{8000};
};

// The whole start-up sequence: banner, my.ini, MySQL, Redis, then the wait.
void StartDependencies(const LocalServersOptions& options);

// Points the basedir and datadir lines of <base_dir>/MySql/my.ini at that folder and its port
// lines at port, so that application.yaml alone says where MySQL listens.
void PrepareMyIni(const std::string& base_dir, int64_t port);
// The same for the port lines of <base_dir>/Redis/redis.conf; a missing file is left missing.
void PrepareRedisConf(const std::string& base_dir, int64_t port);
// Start the server unless its port on 127.0.0.1 already answers within 500 ms; a started one is
// a recorded child.
void StartMySql(const std::string& base_dir, int64_t port);
void StartRedis(const std::string& base_dir, int64_t port);

// The local servers are started again when they end while we run, and given time to stop
// cleanly: MariaDB flushes its buffer pool and logs on SIGTERM (a SIGKILL costs crash recovery at
// the next start), Redis only closes.
inline constexpr platform::ChildPolicy kMysqlChild{.restart = true,
                                                   .stop_grace = std::chrono::seconds(60)};
inline constexpr platform::ChildPolicy kRedisChild{.restart = true,
                                                   .stop_grace = std::chrono::seconds(10)};

// Stops every recorded child (the servers started above) with SIGTERM, SIGKILL after its grace,
// one console line each: "  [MySQL] 进程 4711 已停止".
void ShutdownChildren();

// From now on a recorded child that ends while the server runs is reaped, its end logged, and it
// is started again: "  [Redis] 进程 4711 已意外结束：被信号 9（SIGKILL）终止，1 秒后重新启动",
// then "  [Redis] 已重新启动（进程 4790）" (or "...重新启动失败：<error>，2 秒后再试").
void WatchChildren();
// The log lines of one such end and start.
std::string ChildEndLine(const platform::ChildEnd& end);
std::string ChildRestartLine(const platform::ChildRestart& restart);

}  // namespace dal
