#pragma once
// Opening the process-wide handles GormDb() and RedisDb() at start-up: each server must answer,
// and when it does not, the local one beside the executable is started first.

#include <cstdint>
#include <optional>
#include <string>

#include "config/config.h"
#include "framework/dal/gorm.h"
#include "framework/dal/redis.h"

namespace dal {

// Where MySQL must answer before the pool is opened.
struct MysqlAddress {
  std::string host;
  int64_t port = 0;
};

// Each member that is absent skips its part.
struct DalConfig {
  std::optional<GormOptions> gorm;
  std::optional<MysqlAddress> mysql;
  std::optional<RedisOptions> redis;
};

// All three parts from the mysql and redis sections of the configuration.
DalConfig DalConfigFromSettings(const config::Config& settings);

// Once per process (later calls do nothing): MySQL reachability, then GormDb(), then RedisDb().
// A failure shows its message box and ends the process: status 1 when a server cannot be
// started or reached, 2 when the database cannot be opened or pinged.
void InitDal(const DalConfig& config);

// The same steps without ending the process: 0 when both handles are open, else the exit
// status the failure calls for (its box or message already shown).
int OpenDal(const DalConfig& config);

// The MySQL folder of the system, with the first of my.ini, my.cnf found in it.
struct MysqlFolder {
  std::string dir;
  std::string config_file;
};
// MySql beside the executable, else MySql below the working folder; only a folder holding one
// of the two configuration files counts.
std::optional<MysqlFolder> FindMysqlFolder();

// The bin folder of FindMysqlFolder(), or empty text (the dump and client tools live there).
std::string GetMysqlBinDir();

// The program names inside the MySQL and Redis folders.
inline constexpr const char* kMysqldProgram = "mysqld";
inline constexpr const char* kMysqlDumpProgram = "mysqldump";
inline constexpr const char* kMysqlClientProgram = "mysql";
inline constexpr const char* kRedisServerProgram = "redis-server";

}  // namespace dal
