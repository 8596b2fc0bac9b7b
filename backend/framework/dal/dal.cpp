/*
 * Brings MySQL and Redis within reach at start-up, then fills the process-wide handles. OpenDal
 * runs the steps in a fixed order and stops at the first non-zero status. A server that does not
 * answer is looked for on disk, started as a child process and polled until it does. The helpers
 * only return exit statuses; InitDal alone turns one into the end of the process, after stopping
 * the children started so far.
 */
#include "framework/dal/dal.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/dal/local_servers.h"
#include "framework/dal/mysql_config_file.h"
#include "framework/log/log.h"
#include "framework/notify/notify.h"
#include "platform/executable.h"
#include "platform/port_probe.h"
#include "platform/process.h"

namespace dal {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr int kServerFailure = 1;
constexpr int kDatabaseFailure = 2;
constexpr milliseconds kMysqlProbe{2000};
// The pauses alone give MySQL 60 x 1000 ms = 60 s to come up, and Redis below 10 x 500 ms = 5 s;
// the time spent in each probe comes on top.
constexpr int kMysqlAttempts = 60;
constexpr milliseconds kMysqlPause{1000};
constexpr int kRedisAttempts = 10;
constexpr milliseconds kRedisPause{500};

// The error_code overload does not throw: a missing or unreadable path simply gives false.
bool IsFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

std::string AbsoluteCurrentDir() {
  std::error_code error;
  fs::path cwd = fs::current_path(error);
  return error ? std::string(".") : cwd.string();
}

// The order of the names is the precedence: with both files present my.ini wins, and that one file
// is then both updated and handed to mysqld.
std::optional<MysqlFolder> MysqlFolderIn(const fs::path& base) {
  fs::path dir = base / "MySql";
  for (const char* name : {"my.ini", "my.cnf"}) {
    if (IsFile(dir / name)) return MysqlFolder{dir.string(), (dir / name).string()};
  }
  return std::nullopt;
}

// A failure box, then the exit status it calls for.
int Fail(std::string_view title, std::string_view text) {
  notify::Error(title, text);
  return kServerFailure;
}

// Tests the port only, without a login, so wrong credentials pass here and surface later in
// OpenGorm as status 2.
bool MysqlAnswers(const MysqlAddress& address) {
  return platform::IsPortOpen(address.host, address.port, kMysqlProbe);
}

int StartLocalMysql(const MysqlAddress& address) {
  std::optional<MysqlFolder> folder = FindMysqlFolder();
  if (!folder) {
    return Fail("MySQL 服务缺失",
                std::string("未找到 MySQL 服务目录。\n\n请确保在程序同级目录下存在 MySql "
                            "文件夹，且其中包含 ") +
                    kMysqldProgram + " 和 my.ini（或 my.cnf）文件。");
  }
  fs::path program = fs::path(folder->dir) / "bin" / kMysqldProgram;
  std::vector<std::string> missing;
  if (!IsFile(program)) missing.push_back(std::string("bin/") + kMysqldProgram);
  // FindMysqlFolder saw this file a moment ago; the second look catches one removed since. Missing
  // files are collected first so that a single box names them all.
  if (!IsFile(folder->config_file)) {
    missing.push_back(fs::path(folder->config_file).filename().string());
  }
  if (!missing.empty()) {
    std::string text = "MySQL 服务缺少以下必要文件：\n\n";
    for (const auto& item : missing) text += "  - " + item + "\n";
    text += "\n请检查 MySQL 目录（" + folder->dir + "）是否完整。";
    return Fail("MySQL 文件缺失", text);
  }
  // Fatal here, unlike in EnsureMysql, because the server about to start reads this very file.
  if (auto updated = UpdateMysqlConfigFile(folder->config_file, folder->dir); !updated.ok()) {
    return Fail("MySQL 配置错误", "更新 MySQL 配置文件失败：\n\n" + updated.error() +
                                      "\n\n请检查 " + folder->config_file + " 是否可读写。");
  }
  // The local server runs as a child of ours (no system service), so that it stops with us.
  platform::SpawnOptions options;
  options.program = program.string();
  // mysqld accepts --defaults-file only as its first argument and then reads no other option file,
  // so further arguments must go after it.
  options.args = {"--defaults-file=" + folder->config_file};
  auto pid = platform::SpawnRecorded(options, "MySQL", kMysqlChild);
  if (!pid.ok()) return Fail("MySQL 启动失败", "MySQL 服务启动失败：\n\n" + pid.error());
  // Sleeps before each probe, since the caller has just found the port closed. On a timeout the
  // child is left running; InitDal is what stops it.
  for (int attempt = 0; attempt < kMysqlAttempts; ++attempt) {
    std::this_thread::sleep_for(kMysqlPause);
    if (MysqlAnswers(address)) return 0;
  }
  return Fail("MySQL 启动超时",
              "MySQL 服务已启动但无法在规定时间内响应。\n\n地址：" +
                  platform::JoinHostPort(address.host, address.port) + "\n\n请检查 " +
                  fs::path(folder->config_file).filename().string() + " 配置或端口是否被占用。");
}

// The update runs even when the server already answers, and its result is dropped: a running or
// remote server can do without the file. If a local start is needed, StartLocalMysql repeats the
// update and reports its failure.
int EnsureMysql(const MysqlAddress& address) {
  if (std::optional<MysqlFolder> folder = FindMysqlFolder()) {
    (void)UpdateMysqlConfigFile(folder->config_file, folder->dir);
  }
  if (MysqlAnswers(address)) return 0;
  return StartLocalMysql(address);
}

int OpenGorm(const GormOptions& options) {
  auto db = Gorm::Open(options);
  if (!db.ok()) {
    logging::Line(db.error());
    return kDatabaseFailure;
  }
  // Gorm::Open itself refuses only an empty host, so this ping is the first proof that the
  // database can be used. The handle is stored after it, and a failure leaves GormDb() as it was.
  if (auto ping = (*db)->Ping(); !ping.ok()) {
    logging::Line(ping.error());
    return kDatabaseFailure;
  }
  SetGormDb(std::move(*db));
  return 0;
}

// Stricter than MysqlAnswers: a client must connect and get its PING answered. That client is
// dropped on return, so OpenRedis connects again for the lasting one.
bool RedisAnswers(const RedisOptions& options) {
  auto client = RedisClient::Connect(options);
  return client.ok() && (*client)->Ping().ok();
}

std::optional<fs::path> FindRedisFolder() {
  std::vector<fs::path> bases;
  if (auto exe_dir = platform::ExecutableDir(); exe_dir.ok()) bases.emplace_back(*exe_dir);
  bases.emplace_back(AbsoluteCurrentDir());
  for (const auto& base : bases) {
    // Only the program decides the match. A folder without redis.conf is still chosen, which lets
    // StartLocalRedis name the missing file.
    if (IsFile(base / "Redis" / kRedisServerProgram)) return base / "Redis";
  }
  return std::nullopt;
}

int StartLocalRedis(const RedisOptions& options) {
  std::string address = platform::JoinHostPort(options.host, options.port);
  std::optional<fs::path> folder = FindRedisFolder();
  if (!folder) {
    return Fail("Redis 服务缺失",
                std::string("未找到 Redis 服务目录。\n\n请确保在程序同级目录下存在 Redis "
                            "文件夹，且其中包含 ") +
                    kRedisServerProgram + " 和 redis.conf 文件。");
  }
  fs::path program = *folder / kRedisServerProgram;
  fs::path conf = *folder / "redis.conf";
  std::vector<std::string> missing;
  if (!IsFile(program)) missing.emplace_back(kRedisServerProgram);
  if (!IsFile(conf)) missing.emplace_back("redis.conf");
  if (!missing.empty()) {
    std::string text = "Redis 服务缺少以下必要文件：\n\n";
    for (const auto& item : missing) text += "  - " + item + "\n";
    text += "\n请检查 Redis 目录（" + folder->string() + "）是否完整。";
    return Fail("Redis 文件缺失", text);
  }
  platform::SpawnOptions spawn;
  spawn.program = program.string();
  spawn.args = {conf.string()};
  // Relative paths inside redis.conf, such as its data directory, resolve against the working
  // folder.
  spawn.working_dir = folder->string();
  auto pid = platform::SpawnRecorded(spawn, "Redis", kRedisChild);
  if (!pid.ok()) {
    return Fail("Redis 启动失败", "Redis 服务启动失败：\n\n" + pid.error() + "\n\n请检查 " +
                                      program.string() + " 是否可以正常运行。");
  }
  for (int attempt = 0; attempt < kRedisAttempts; ++attempt) {
    std::this_thread::sleep_for(kRedisPause);
    if (RedisAnswers(options)) return 0;
  }
  return Fail("Redis 启动超时", "Redis 服务已启动但无法在规定时间内响应。\n\n地址：" + address +
                                    "\n\n请检查 redis.conf 配置或端口是否被占用。");
}

int OpenRedis(const RedisOptions& options) {
  if (!RedisAnswers(options)) {
    if (int status = StartLocalRedis(options); status != 0) return status;
  }
  std::string address = platform::JoinHostPort(options.host, options.port);
  auto client = RedisClient::Connect(options);
  // Folds a failed connect and a failed ping into one status, so one box covers both. A good ping
  // implies client.ok(), which makes the move into SetRedisDb valid.
  common::Status ping =
      client.ok() ? (*client)->Ping() : common::Status(std::move(client).TakeError());
  if (!ping.ok()) {
    return Fail("Redis 连接失败",
                "无法连接到 Redis 服务（" + address + "）。\n\n错误信息：" + ping.error());
  }
  SetRedisDb(std::move(*client));
  return 0;
}

}  // namespace

DalConfig DalConfigFromSettings(const config::Config& settings) {
  DalConfig out;
  GormOptions gorm;
  gorm.host = settings.mysql.host;
  gorm.port = settings.mysql.port;
  gorm.database = settings.mysql.database;
  gorm.username = settings.mysql.username;
  gorm.password = settings.mysql.password;
  gorm.charset = settings.mysql.charset;
  gorm.max_open_conns = settings.mysql.max_open_conns;
  gorm.max_idle_conns = settings.mysql.max_idle_conns;
  out.gorm = gorm;
  // Same host and port as the pool above, so the probe tests the server that the pool will use.
  out.mysql = MysqlAddress{settings.mysql.host, settings.mysql.port};
  out.redis = RedisOptions{settings.redis.host, settings.redis.port, settings.redis.database,
                           settings.redis.password};
  return out;
}

int OpenDal(const DalConfig& config) {
  // MySQL must answer before OpenGorm pings it. Nothing is undone on a later failure: if Redis
  // fails, GormDb() stays set.
  if (config.mysql) {
    if (int status = EnsureMysql(*config.mysql); status != 0) return status;
  }
  if (config.gorm) {
    if (int status = OpenGorm(*config.gorm); status != 0) return status;
  }
  if (config.redis) {
    if (int status = OpenRedis(*config.redis); status != 0) return status;
  }
  return 0;
}

void InitDal(const DalConfig& config) {
  static std::once_flag once;
  // Concurrent callers wait here until the first has finished; the config of later calls is
  // ignored.
  std::call_once(once, [&] {
    if (int status = OpenDal(config); status != 0) {
      // Must precede the exit: with MySQL started locally and Redis failing, mysqld is already
      // running as a child.
      platform::KillRecordedChildren();
      std::exit(status);
    }
  });
}

std::optional<MysqlFolder> FindMysqlFolder() {
  if (auto exe_dir = platform::ExecutableDir(); exe_dir.ok()) {
    if (auto found = MysqlFolderIn(*exe_dir)) return found;
  }
  return MysqlFolderIn(AbsoluteCurrentDir());
}

std::string GetMysqlBinDir() {
  std::optional<MysqlFolder> folder = FindMysqlFolder();
  // The path is built without checking that bin exists; empty text means only that no MySQL folder
  // was found.
  return folder ? (fs::path(folder->dir) / "bin").string() : std::string();
}

}  // namespace dal
