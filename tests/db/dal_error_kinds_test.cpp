// The kind of every failure the stores report is set where the driver reports it, and the texts
// that reach answers stay as they were ("record not found", "redis: nil", "Error 1062 ...").
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "framework/dal/gorm.h"
#include "framework/dal/mysql_connection.h"
#include "framework/dal/redis.h"
#include "support/process_support.h"
#include "support/test_env.h"

namespace {

using common::ErrorKind;
using common::Store;
using namespace std::chrono_literals;

// Target record for the lookup that finds no row.
struct IdRow {
  int64_t id = 0;
};
// Lists the field so that the select helpers can match it to the column of the same name.
BOOST_DESCRIBE_STRUCT(IdRow, (), (id))

TEST(MysqlErrorKinds, EachErrorNumberHasItsKind) {
  struct Case {
    unsigned code;
    ErrorKind kind;
  } cases[] = {
      {1062, ErrorKind::kDuplicateKey},  // duplicate entry for a unique key
      {2002, ErrorKind::kUnavailable},   // no server at the socket
      {2003, ErrorKind::kUnavailable},   // no server at the address
      {2006, ErrorKind::kUnavailable},   // server has gone away
      {2013, ErrorKind::kUnavailable},   // lost connection during the statement (or a timeout)
      {1040, ErrorKind::kUnavailable},   // too many connections
      {1053, ErrorKind::kUnavailable},   // server shutting down
      {1927, ErrorKind::kUnavailable},   // connection killed
      {1048, ErrorKind::kBadInput},      // NULL into NOT NULL
      {1264, ErrorKind::kBadInput},      // out of range
      {1265, ErrorKind::kBadInput},      // truncated
      {1292, ErrorKind::kBadInput},      // incorrect date or number
      {1366, ErrorKind::kBadInput},      // incorrect value for the column
      {1406, ErrorKind::kBadInput},      // too long for the column
      {1064, ErrorKind::kOther},         // syntax
      {1146, ErrorKind::kOther},         // no such table
      {1205, ErrorKind::kOther},         // lock wait timeout: the server is there
      {1213, ErrorKind::kOther},         // deadlock
      {2014, ErrorKind::kOther},         // commands out of sync: our fault, not the server's
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(dal::detail::MysqlErrorKind(c.code), c.kind);
    // The SQLSTATE is the same for each case, so the kind can come from the number alone. Code
    // 1062, for example, must give "Error 1062 (HY000): text".
    common::Error error = dal::detail::MysqlError(c.code, "HY000", "text");
    EXPECT_EQ(error.kind, c.kind);
    EXPECT_EQ(error.message, "Error " + std::to_string(c.code) + " (HY000): text");
    // A store is named only when it could not be reached; for the other kinds the server did
    // answer, or the fault lies with the caller.
    EXPECT_EQ(error.store, c.kind == ErrorKind::kUnavailable ? Store::kDatabase : Store::kNone);
  }
}

class StoreErrorKinds : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing_support::InitForTests();
    // The columns are shaped for the failures below: the unique name refuses a second "dup",
    // VARCHAR(8) is too short for the 13 characters of "much too long", and the INT column refuses
    // "abc".
    for (const char* sql : {"DROP TABLE IF EXISTS dal_error_kind",
                            "CREATE TABLE dal_error_kind (id BIGINT NOT NULL AUTO_INCREMENT "
                            "PRIMARY KEY, name VARCHAR(8) NOT NULL, small INT NULL, UNIQUE KEY "
                            "uk_name (name)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"}) {
      auto made = dal::GormDb()->Exec(sql, {});
      ASSERT_TRUE(made.ok()) << made.error();
    }
  }
};

// Runs on the shared pool and drops the result, but moves the error out whole, so that its kind
// and store reach the checks.
common::Status Exec(const std::string& sql, const dal::Args& args = {}) {
  auto done = dal::GormDb()->Exec(sql, args);
  return done.ok() ? common::Ok() : common::Status(std::move(done).TakeError());
}

// A pool of its own on the run's server.
std::unique_ptr<dal::Gorm> OwnPool(int64_t port = 0) {
  dal::GormOptions options = testing_support::TestGormOptions();
  // Port 0 keeps the port of the run's own server.
  if (port != 0) options.port = port;
  auto db = dal::Gorm::Open(options);
  // Opening is expected to succeed even when nothing listens at the port: the case without a
  // server goes on to use the pool and takes its failure from the first statement.
  EXPECT_TRUE(db.ok()) << db.error();
  return db.ok() ? std::move(*db) : nullptr;
}

std::unique_ptr<dal::RedisClient> OwnRedis(int64_t port, const std::string& password) {
  auto client = dal::RedisClient::Connect({"127.0.0.1", port, 0, password});
  // As with the pool, a missing server or a wrong password must not fail here but at the first
  // read.
  EXPECT_TRUE(client.ok()) << client.error();
  return client.ok() ? std::move(*client) : nullptr;
}

common::Status RedisRead(int64_t port, const std::string& password, const std::string& key) {
  auto client = OwnRedis(port, password);
  // This text matches none of the expected beginnings, so a client that could not be made fails
  // the case instead of passing for the failure under test.
  if (!client) return common::MakeError("no client");
  auto read = client->Get(key);
  return read.ok() ? common::Ok() : common::Status(std::move(read).TakeError());
}

TEST_F(StoreErrorKinds, EachFailureCarriesItsKind) {
  const config::Config& settings = config::Data();
  const int64_t redis_port = settings.redis.port;
  const std::string redis_password = settings.redis.password;
  // A port where nothing listens, used for both the database and Redis.
  const int64_t no_server = testing_support::FreePort();
  struct Case {
    const char* name;
    std::function<common::Status()> fail;
    ErrorKind kind;
    Store store;
    std::string text_start;  // the error's text begins so
  } cases[] = {
      {"duplicate key",
       [] {
         // Both equal names are in one statement, so the failure does not depend on rows already
         // present, and InnoDB undoes the first one with the statement.
         return Exec("INSERT INTO dal_error_kind (name) VALUES (?), (?)",
                     dal::MakeArgs(std::string("dup"), std::string("dup")));
       },
       ErrorKind::kDuplicateKey, Store::kNone, "Error 1062 (23000): Duplicate entry 'dup'"},
      {"text into a number column",
       [] {
         return Exec("INSERT INTO dal_error_kind (name, small) VALUES (?, ?)",
                     dal::MakeArgs(std::string("n"), std::string("abc")));
       },
       ErrorKind::kBadInput, Store::kNone, "Error 1366 (22007): "},
      {"text too long",
       [] {
         return Exec("INSERT INTO dal_error_kind (name) VALUES (?)",
                     dal::MakeArgs(std::string("much too long")));
       },
       ErrorKind::kBadInput, Store::kNone, "Error 1406 (22001): "},
      {"syntax", [] { return Exec("SELEC 1"); }, ErrorKind::kOther, Store::kNone,
       "Error 1064 (42000): "},
      {"no row",
       [] {
         // Generated ids start at 1, so -1 finds nothing.
         auto row = dal::SelectOne<IdRow>(*dal::GormDb(),
                                          "SELECT id FROM dal_error_kind WHERE id = -1", {});
         return row.ok() ? common::Ok() : common::Status(std::move(row).TakeError());
       },
       ErrorKind::kNotFound, Store::kNone, "record not found"},
      {"no server at the port",
       [no_server] {
         // The expected beginning "Error 200" accepts 2002 as well as 2003, since either may be
         // reported for a failed connect.
         auto db = OwnPool(no_server);
         auto done = db->Exec("SELECT 1", {});
         return done.ok() ? common::Ok() : common::Status(std::move(done).TakeError());
       },
       ErrorKind::kUnavailable, Store::kDatabase, "Error 200"},
      {"closed pool",
       [] {
         auto db = OwnPool();
         // Closing comes before the first statement, so the error is the pool's own text and
         // carries no server number.
         db->Close();
         auto done = db->Exec("SELECT 1", {});
         return done.ok() ? common::Ok() : common::Status(std::move(done).TakeError());
       },
       ErrorKind::kUnavailable, Store::kDatabase, "sql: database is closed"},
      {"connection killed in a transaction",
       []() -> common::Status {
         // The transaction pins one connection of a separate pool, so the session that is killed
         // is the same one that is queried afterwards, and the shared pool stays whole.
         auto db = OwnPool();
         auto tx = dal::Transaction::Begin(*db);
         if (!tx.ok()) return std::move(tx).TakeError();
         ASSIGN_OR_RETURN(int64_t id, dal::SelectInt(**tx, "SELECT CONNECTION_ID()", {}));
         // The kill goes through the shared pool, from outside the session it ends.
         RETURN_IF_ERROR(Exec("KILL CONNECTION " + std::to_string(id)));
         // KILL returns before the session is gone; the next statement finds it gone.
         common::Status status = common::Ok();
         // Tries up to 200 times with 10 ms between, about two seconds. If the session outlives
         // that, the status stays ok and the check on the failure reports it. The beginning "Error
         // 2" accepts both 2006 and 2013.
         for (int i = 0; i < 200 && status.ok(); ++i) {
           auto read = (*tx)->Query("SELECT 1", {});
           if (!read.ok()) status = std::move(read).TakeError();
           std::this_thread::sleep_for(10ms);
         }
         return status;
       },
       ErrorKind::kUnavailable, Store::kDatabase, "Error 2"},
      {"redis: missing key",
       [=] { return RedisRead(redis_port, redis_password, "dal-error-kinds:none"); },
       ErrorKind::kNotFound, Store::kNone, "redis: nil"},
      {"redis: no server at the port", [=] { return RedisRead(no_server, "", "any"); },
       ErrorKind::kUnavailable, Store::kCache, "dial tcp 127.0.0.1:"},
      {"redis: wrong password", [=] { return RedisRead(redis_port, "wrong", "any"); },
       ErrorKind::kOther, Store::kNone, "WRONGPASS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The failure is provoked here, inside the trace, so that a broken expectation is reported
    // with the name of its case.
    common::Status failed = c.fail();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.kind(), c.kind) << failed.error();
    EXPECT_EQ(failed.error_value().store, c.store) << failed.error();
    // With position 0, rfind can match only at the very start, which makes this a prefix check;
    // the rest of the text may vary with the server.
    EXPECT_EQ(failed.error().rfind(c.text_start, 0), 0u) << failed.error();
  }
}

}  // namespace
