#pragma once
// The run's MariaDB and Redis as the tests see them: servers.env (written by test_servers) read
// into a configuration, and the shared dal handles opened on it once per test binary.

#include <cstdint>
#include <string>

#include "config/config.h"
#include "framework/dal/gorm.h"
#include "platform/result.h"

namespace testing_support {

// The keys of servers.env.
struct ServersInfo {
  int64_t mysql_port = 0;
  std::string mysql_socket;
  std::string mysql_database;
  std::string mysql_user;
  std::string mysql_password;
  int64_t redis_port = 0;
  std::string redis_password;  // the run's Redis answers only after AUTH with it
  int supervisor_pid = 0;
};

// Reads "key=value" lines; an error when the file is missing or a key is absent.
common::Result<ServersInfo> ReadServersEnv(const std::string& path);

class TestEnv {
 public:
  // Reads <ServersDir()>/servers.env on first use; ends the test binary with a message when the
  // servers were not started.
  static const TestEnv& Get();

  const ServersInfo& servers() const { return servers_; }
  // A configuration pointing at the run's servers. zdsoft.name is "zdht-test-<pid>", so that the
  // Redis keys of parallel test binaries never meet; the file folders lie in temp_dir().
  const config::Config& config() const { return config_; }
  // A folder of this process, removed when it ends.
  const std::string& temp_dir() const { return temp_dir_; }

 private:
  TestEnv();
  ServersInfo servers_;
  config::Config config_;
  std::string temp_dir_;
};

// The pool settings of the run's database, or of another database on the same server.
dal::GormOptions TestGormOptions(const std::string& database = "");

// Once per process: config::SetData(TestEnv::Get().config()), then dal::GormDb() and
// dal::RedisDb() opened and pinged (no local server is started). Ends the binary on failure.
void InitForTests();

// A database of the run's server made afresh from db/schema.sql and db/seed.sql and open to the
// run's user, for suites that empty or replace whole tables and so must not share the common one.
common::Status CreateDatabaseFromSchema(const std::string& name);
// Points config::Data() and dal::GormDb() at another database of the run's server (after
// InitForTests, before the suite's first request).
void SwitchDatabase(const std::string& name);

// SQL run as the database root through the socket (several statements allowed, results
// dropped), for what the test user may not do.
common::Status RunRootSql(const std::string& socket, const std::string& sql,
                          const std::string& database = "");
common::Status RunRootSql(const std::string& sql);

}  // namespace testing_support
