/*
 * Connects a test binary to the database and Redis servers of the run. TestEnv reads their ports
 * and passwords from servers.env and fills a configuration; InitForTests publishes it and opens
 * the shared handles from it. A suite that needs its own database calls CreateDatabaseFromSchema,
 * which works as root through the socket, and then SwitchDatabase. Trouble in setting up the
 * environment or the handles ends the binary, while the SQL helpers return a status.
 */
#include "test_env.h"

#include <mysql.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include "framework/dal/dal.h"
#include "framework/dal/gorm.h"
#include "framework/dal/redis.h"
#include "platform/process.h"
#include "test_paths.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// _Exit runs no static destructors and need not flush streams, hence the fflush before it.
[[noreturn]] void Abort(const std::string& message) {
  std::fprintf(stderr, "test environment: %s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

// Removes the per-process folder when the binary ends.
struct TempDirRemover {
  std::string path;
  ~TempDirRemover() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

// Takes just the database name from mysql; the other options come from TestEnv. The new handle is
// published after its ping succeeded.
void OpenGorm(const config::MysqlConfig& mysql) {
  auto db = dal::Gorm::Open(TestGormOptions(mysql.database));
  if (!db.ok()) Abort("open database: " + db.error());
  if (auto ping = (*db)->Ping(); !ping.ok()) Abort("ping database: " + ping.error());
  dal::SetGormDb(std::move(*db));
}

}  // namespace

common::Result<ServersInfo> ReadServersEnv(const std::string& path) {
  std::ifstream in(path);
  if (!in) return common::MakeError("cannot read " + path);
  std::map<std::string, std::string> values;
  std::string line;
  while (std::getline(in, line)) {
    // Splits at the first '=', so a value may hold more of them: "redis_password=a=b" gives "a=b".
    // Lines without one are skipped, and a repeated key keeps its last value.
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  for (const char* key : {"mysql_port", "mysql_socket", "mysql_database", "mysql_user",
                          "mysql_password", "redis_port", "redis_password", "supervisor_pid"}) {
    if (!values.count(key)) return common::MakeError(path + " has no " + key);
  }
  ServersInfo info;
  // Presence is checked above but not the form: stoll throws when the text does not begin with a
  // number.
  info.mysql_port = std::stoll(values["mysql_port"]);
  info.mysql_socket = values["mysql_socket"];
  info.mysql_database = values["mysql_database"];
  info.mysql_user = values["mysql_user"];
  info.mysql_password = values["mysql_password"];
  info.redis_port = std::stoll(values["redis_port"]);
  info.redis_password = values["redis_password"];
  info.supervisor_pid = std::stoi(values["supervisor_pid"]);
  return info;
}

const TestEnv& TestEnv::Get() {
  // A function-local static is built on the first call, and C++ makes other threads wait until
  // that is done.
  static const TestEnv env;
  return env;
}

TestEnv::TestEnv() {
  std::string file = ServersDir() + "/servers.env";
  auto info = ReadServersEnv(file);
  if (!info.ok()) {
    Abort(info.error() +
          " (the db and http tests need the servers fixture: run them through ctest)");
  }
  servers_ = *info;

  std::string tag = "zdht-test-" + std::to_string(getpid());
  temp_dir_ = (fs::temp_directory_path() / tag).string();
  // Finished before the TestEnv that is being built, so it is destroyed after it. That is why it
  // holds its own copy of the path.
  static TempDirRemover remover;
  remover.path = temp_dir_;
  std::error_code ignored;
  // An earlier process with the same id may have left files here.
  fs::remove_all(temp_dir_, ignored);
  for (const char* sub : {"upFiles", "upFiles/temp", "tempPic"})
    fs::create_directories(fs::path(temp_dir_) / sub, ignored);

  config::Config& c = config_;
  c.zdsoft.name = tag;
  c.zdsoft.version = "test";
  c.zdsoft.copyright = "zdsoft";
  c.zdsoft.up_files_path = temp_dir_ + "/upFiles";
  c.zdsoft.temp_path = temp_dir_ + "/upFiles/temp";
  c.zdsoft.temp_pic_path = temp_dir_ + "/tempPic";
  c.server.host = "127.0.0.1";
  c.server.port = 0;
  c.server.mode = "test";
  c.mysql.host = "127.0.0.1";
  c.mysql.port = servers_.mysql_port;
  c.mysql.database = servers_.mysql_database;
  c.mysql.username = servers_.mysql_user;
  c.mysql.password = servers_.mysql_password;
  c.mysql.charset = "utf8mb4";
  c.mysql.max_open_conns = 20;
  c.mysql.max_idle_conns = 10;
  c.redis.host = "127.0.0.1";
  c.redis.port = servers_.redis_port;
  c.redis.database = 0;
  c.redis.password = servers_.redis_password;
  c.token.header = "Authorization";
  c.token.secret = "test-secret-" + tag;
  c.token.expire_time = 30;
  c.user.password.max_retry_count = 5;
  c.user.password.lock_time = 10;
}

dal::GormOptions TestGormOptions(const std::string& database) {
  // Starts from the run's configuration and not from config::Data(), so an empty name means the
  // common database even after SwitchDatabase.
  dal::GormOptions options = *dal::DalConfigFromSettings(TestEnv::Get().config()).gorm;
  if (!database.empty()) options.database = database;
  return options;
}

void InitForTests() {
  static std::once_flag once;
  // The configuration is published before the handles are opened. The pings make a server that
  // does not answer end the binary here, before a test meets it.
  std::call_once(once, [] {
    const TestEnv& env = TestEnv::Get();
    config::SetData(env.config());
    const config::Config& c = env.config();
    OpenGorm(c.mysql);

    auto redis =
        dal::RedisClient::Connect({c.redis.host, c.redis.port, c.redis.database, c.redis.password});
    if (!redis.ok()) Abort("open redis: " + redis.error());
    if (auto ping = (*redis)->Ping(); !ping.ok()) Abort("ping redis: " + ping.error());
    dal::SetRedisDb(std::move(*redis));
  });
}

common::Status RunRootSql(const std::string& socket, const std::string& sql,
                          const std::string& database) {
  std::unique_ptr<MYSQL, decltype(&mysql_close)> mysql(mysql_init(nullptr), mysql_close);
  if (!mysql) return common::MakeError("mysql_init failed");
  mysql_options(mysql.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
  // With "localhost" and a socket path the client uses the Unix socket, and the port 0 does not
  // matter. CLIENT_MULTI_STATEMENTS lets one query text hold several statements.
  if (!mysql_real_connect(mysql.get(), "localhost", "root", "",
                          database.empty() ? nullptr : database.c_str(), 0, socket.c_str(),
                          CLIENT_MULTI_STATEMENTS)) {
    return common::MakeError(std::string("connect as root: ") + mysql_error(mysql.get()));
  }
  if (mysql_real_query(mysql.get(), sql.data(), sql.size()) != 0) {
    return common::MakeError(mysql_error(mysql.get()));
  }
  // mysql_real_query reports the failure of the first statement; later ones show up in
  // mysql_next_result, which gives 0 for another result, -1 at the end and more than 0 for an
  // error. Three good statements give 0, 0, -1. Each result has to be fetched before the next.
  // Statements before a failing one have already run.
  int more = 0;
  do {
    if (MYSQL_RES* res = mysql_store_result(mysql.get())) mysql_free_result(res);
    more = mysql_next_result(mysql.get());
    if (more > 0) return common::MakeError(mysql_error(mysql.get()));
  } while (more == 0);
  return common::Ok();
}

common::Status CreateDatabaseFromSchema(const std::string& name) {
  const ServersInfo& servers = TestEnv::Get().servers();
  std::string setup = "DROP DATABASE IF EXISTS `" + name + "`;CREATE DATABASE `" + name +
                      "` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;";
  for (const char* host : {"127.0.0.1", "localhost"})
    setup +=
        "GRANT ALL PRIVILEGES ON `" + name + "`.* TO '" + servers.mysql_user + "'@'" + host + "';";
  RETURN_IF_ERROR(RunRootSql(servers.mysql_socket, setup));
  // The schema comes first, because the seed rows need its tables.
  for (const char* file : {"schema.sql", "seed.sql"}) {
    platform::SpawnOptions client;
    client.program = "/usr/bin/mariadb";
    // The client accepts --no-defaults only as its first argument; it keeps option files of the
    // machine from changing the connection.
    client.args = {"--no-defaults", "--socket=" + servers.mysql_socket, "--user=root",
                   "--default-character-set=utf8mb4", name};
    client.stdin_path = SourceDir() + "/db/" + file;
    auto status = platform::RunAndWait(client, std::chrono::minutes(5));
    if (!status.ok()) return std::move(status).TakeError();
    // A client that ran but ended with a nonzero status is a failure of its own, apart from one
    // that RunAndWait reports as an error.
    if (*status != 0) return common::MakeError(std::string("loading ") + file + " failed");
  }
  return common::Ok();
}

void SwitchDatabase(const std::string& name) {
  // Uses up the once-only setup first; otherwise a later InitForTests would point the
  // configuration and handle back at the common database. The Redis handle stays as it is.
  InitForTests();
  config::Config settings = config::Data();
  settings.mysql.database = name;
  config::SetData(settings);
  OpenGorm(settings.mysql);
}

// Connects without a default database, so statements must name theirs.
common::Status RunRootSql(const std::string& sql) {
  return RunRootSql(TestEnv::Get().servers().mysql_socket, sql);
}

}  // namespace testing_support
