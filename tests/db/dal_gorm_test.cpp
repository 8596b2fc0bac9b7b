/*
 * Checks the database layer against a live server: how a pool opens, keeps, reuses and drops
 * connections, how values reach a statement and come back as text, and how transactions end. Tests
 * of the pool open a small one of their own and tell connections apart by the server's
 * CONNECTION_ID, while the shared pool dal::GormDb() kills their sessions from outside. Tests of
 * values and transactions work mostly on the shared pool, with tables they create themselves. The
 * suite setup must have called InitForTests before either pool is used.
 */
#include "framework/dal/gorm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/test_env.h"

namespace {

using namespace std::chrono_literals;

// Target record for reads by column name; the fields keep their defaults until a row fills them.
struct ValueRow {
  int64_t id = 0;
  std::string name;
};
BOOST_DESCRIBE_STRUCT(ValueRow, (), (id, name))

dal::GormOptions PoolOptions(int64_t max_open, int64_t max_idle) {
  // Starts from the run's own server and account, so that the tests differ only in the two limits.
  dal::GormOptions options = testing_support::TestGormOptions();
  options.max_open_conns = max_open;
  options.max_idle_conns = max_idle;
  return options;
}

std::unique_ptr<dal::Gorm> OpenPool(int64_t max_open, int64_t max_idle) {
  auto db = dal::Gorm::Open(PoolOptions(max_open, max_idle));
  EXPECT_TRUE(db.ok()) << db.error();
  // Null after a failure, which is why callers assert the pointer before they use it.
  return db.ok() ? std::move(*db) : nullptr;
}

// Asks on whichever connection the executor provides: a transaction answers for the one it holds,
// a pool for the one it picks, which is idle again afterwards. Returns 0 on failure, which the
// tests never accept as an id.
int64_t ConnectionId(dal::Executor& ex) {
  auto id = dal::SelectInt(ex, "SELECT CONNECTION_ID()", {});
  EXPECT_TRUE(id.ok()) << id.error();
  return id.ok() ? *id : 0;
}

// Waits until the server has really closed a killed session (KILL returns before that).
void AwaitSessionGone(int64_t id) {
  // At most 2000 rounds of 5 ms, so about ten seconds plus the queries, before the test is failed.
  for (int i = 0; i < 2000; ++i) {
    auto left = dal::SelectInt(*dal::GormDb(),
                               "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = ?",
                               dal::MakeArgs(id));
    ASSERT_TRUE(left.ok()) << left.error();
    if (*left == 0) return;
    std::this_thread::sleep_for(5ms);
  }
  FAIL() << "session " << id << " still listed";
}

void Kill(int64_t id) {
  // Sent through the shared pool because the tests' own pools may have a single connection, and
  // that is the one being killed.
  auto killed = dal::GormDb()->Exec("KILL CONNECTION " + std::to_string(id), {});
  ASSERT_TRUE(killed.ok()) << killed.error();
  AwaitSessionGone(id);
}

class GormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::InitForTests(); }
};

// Each transaction holds one connection from Begin to its end, so counting open transactions
// counts connections in use.
TEST_F(GormTest, PoolNeverOpensMoreThanMaxOpen) {
  constexpr int kLimit = 3;
  constexpr int kThreads = 8;
  auto db = OpenPool(kLimit, kLimit);
  ASSERT_TRUE(db);
  std::mutex mutex;
  std::condition_variable changed;
  int holding = 0;
  // The highest count never falls, so threads that come late do not wait. Waiting on the current
  // count could hang: eight threads pass in groups such as 3, 3 and 2, and the last two would
  // never see three holders.
  int most_holding = 0;
  int64_t most_open = 0;
  std::atomic<int> failures = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      auto tx = dal::Transaction::Begin(*db);
      if (!tx.ok()) {
        ++failures;
        return;
      }
      {
        std::unique_lock lock(mutex);
        ++holding;
        most_holding = std::max(most_holding, holding);
        most_open = std::max(most_open, db->Stats().open);
        changed.notify_all();
        // The first holders wait until the limit is reached, so that the others must queue.
        changed.wait(lock, [&] { return most_holding >= kLimit; });
      }
      if (!(*tx)->Query("SELECT 1", {}).ok()) ++failures;
      {
        std::lock_guard lock(mutex);
        // Counted down before Commit gives the connection back. In the other order a queued thread
        // could count itself while this one was still counted, and the highest count could read 4
        // with only three connections in use.
        --holding;
      }
      if (!(*tx)->Commit().ok()) ++failures;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  // Exactly the limit: fewer would mean that the pool held connections back, more that it went
  // past its maximum.
  EXPECT_EQ(most_holding, kLimit);
  EXPECT_LE(most_open, kLimit);
  dal::PoolStats stats = db->Stats();
  EXPECT_EQ(stats.in_use, 0);
  EXPECT_LE(stats.open, kLimit);
}

// Also sets how long a connection beyond the idle limit may stay unused before the pool closes it.
std::unique_ptr<dal::Gorm> OpenPool(int64_t max_open, int64_t max_idle,
                                    std::chrono::milliseconds surplus_idle_time) {
  dal::GormOptions options = PoolOptions(max_open, max_idle);
  options.surplus_idle_time = surplus_idle_time;
  auto db = dal::Gorm::Open(options);
  EXPECT_TRUE(db.ok()) << db.error();
  return db.ok() ? std::move(*db) : nullptr;
}

// Holds `count` connections at once, then gives them all back.
void HoldAtOnce(dal::Gorm& db, int count) {
  // Keeps the transactions open together, so that each needs a connection of its own; leaving the
  // function destroys them and returns the connections. The pool must allow at least `count` open
  // connections, or Begin would have to wait.
  std::vector<std::unique_ptr<dal::Transaction>> held;
  for (int i = 0; i < count; ++i) {
    auto tx = dal::Transaction::Begin(db);
    ASSERT_TRUE(tx.ok()) << tx.error();
    held.push_back(std::move(*tx));
  }
  // Equality holds only for a pool that had no more than `count` connections before.
  EXPECT_EQ(db.Stats().open, count);
  EXPECT_EQ(db.Stats().in_use, count);
}

TEST_F(GormTest, IdleConnectionsBeyondTheIdleLimitStayOnlyWhileInDemand) {
  using std::chrono::milliseconds;
  // Four connections come back at once in each case. With no surplus time, a limit of 2 keeps two,
  // 0 keeps none and 10 keeps all four; with an hour of surplus time the four stay even above the
  // limit.
  struct Case {
    int64_t max_idle;
    milliseconds surplus_idle_time;
    int64_t idle_after;
  } cases[] = {{2, milliseconds(0), 2},
               {0, milliseconds(0), 0},
               {10, milliseconds(0), 4},
               {2, std::chrono::hours(1), 4},
               {0, std::chrono::hours(1), 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE("max_idle " + std::to_string(c.max_idle) + ", surplus idle time " +
                 std::to_string(c.surplus_idle_time.count()) + " ms");
    auto db = OpenPool(10, c.max_idle, c.surplus_idle_time);
    ASSERT_TRUE(db);
    HoldAtOnce(*db, 4);
    dal::PoolStats stats = db->Stats();
    EXPECT_EQ(stats.idle, c.idle_after);
    EXPECT_EQ(stats.open, c.idle_after);
    EXPECT_EQ(stats.in_use, 0);
  }
}

TEST_F(GormTest, SurplusIdleConnectionsUnusedForTheirTimeAreClosedByTheNextCall) {
  // Idle limit 2 with four connections returned leaves two as surplus, each allowed 200 ms without
  // use.
  auto db = OpenPool(10, 2, std::chrono::milliseconds(200));
  ASSERT_TRUE(db);
  HoldAtOnce(*db, 4);
  ASSERT_EQ(db->Stats().idle, 4);
  // Used again within its time, a surplus connection is reused instead of reconnecting.
  int64_t reused = ConnectionId(*db);
  EXPECT_NE(reused, 0);
  EXPECT_EQ(db->Stats().open, 4);
  // Longer than the 200 ms, so the surplus is due for closing, but it is the next call that closes
  // it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(ConnectionId(*db), reused);  // the most recently returned one
  dal::PoolStats stats = db->Stats();
  // Down from four to the idle limit of two; the connection just used is among those kept.
  EXPECT_EQ(stats.idle, 2);
  EXPECT_EQ(stats.open, 2);
}

TEST_F(GormTest, ConnectionKilledWhileIdleIsReplaced) {
  auto db = OpenPool(1, 1);
  ASSERT_TRUE(db);
  int64_t first = ConnectionId(*db);
  // Makes sure that the connection is back in the pool, so that the kill hits it while idle.
  ASSERT_EQ(db->Stats().idle, 1);
  Kill(first);
  // The caller must not notice the dead connection: the pool replaces it and the query succeeds at
  // the first attempt.
  int64_t second = ConnectionId(*db);
  EXPECT_NE(second, 0);
  EXPECT_NE(second, first);
  // Still one, so the dead connection no longer counts against the limit.
  EXPECT_EQ(db->Stats().open, 1);
}

TEST_F(GormTest, ConnectionKilledWhileInUseIsDropped) {
  auto db = OpenPool(1, 1);
  ASSERT_TRUE(db);
  {
    // The block ends the transaction before the pool is looked at, since the connection is given
    // back only then.
    auto tx = dal::Transaction::Begin(*db);
    ASSERT_TRUE(tx.ok()) << tx.error();
    int64_t id = ConnectionId(**tx);
    Kill(id);
    auto failed = (*tx)->Query("SELECT 1", {});
    ASSERT_FALSE(failed.ok());
    // The beginning "Error 20" covers both 2006 and 2013, the two ways in which a lost session can
    // show.
    EXPECT_EQ(failed.error().rfind("Error 20", 0), 0u) << failed.error();
  }
  // The idle limit would allow keeping one connection, so zero shows that the broken one was
  // thrown away.
  EXPECT_EQ(db->Stats().open, 0);
  // The pool may open just one connection; if the dropped one still held its place, this query
  // would find none free.
  auto again = dal::SelectInt(*db, "SELECT 41 + 1", {});
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(*again, 42);
}

TEST_F(GormTest, ManyDistinctStatementsOnOneConnectionKeepWorking) {
  // More texts than one connection keeps prepared: the oldest are closed and prepared again.
  auto db = OpenPool(1, 1);
  ASSERT_TRUE(db);
  // Compared again at the end, so that a silent reconnect, which would start with no prepared
  // statements, cannot pass for success.
  int64_t id = ConnectionId(*db);
  // The second round runs the same 150 texts again, including those whose prepared form was closed
  // during the first.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 150; ++i) {
      // The number is written into the text on purpose, which makes each text a statement of its
      // own; only the 1 is bound. For i = 7 the text is "SELECT 7 + ?" and the sum is 8.
      auto sum = dal::SelectInt(*db, "SELECT " + std::to_string(i) + " + ?", dal::MakeArgs(1));
      ASSERT_TRUE(sum.ok()) << sum.error();
      ASSERT_EQ(*sum, i + 1);
    }
  }
  EXPECT_EQ(ConnectionId(*db), id);
}

TEST_F(GormTest, ClosedPoolRefusesWork) {
  auto db = OpenPool(2, 2);
  ASSERT_TRUE(db);
  // Shows that the pool worked before, so that the later refusal comes from Close.
  ASSERT_TRUE(db->Ping().ok());
  db->Close();
  EXPECT_EQ(db->Stats().open, 0);
  auto refused = db->Query("SELECT 1", {});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "sql: database is closed");
}

TEST_F(GormTest, SessionsRunStrictUtf8mb4InTheSystemTimeZone) {
  // Reads the settings from the session itself, so they are what the server really applies.
  auto rows = dal::GormDb()->Query(
      "SELECT @@SESSION.sql_mode, @@character_set_connection, @@character_set_results, "
      "@@SESSION.time_zone",
      {});
  ASSERT_TRUE(rows.ok()) << rows.error();
  ASSERT_EQ(rows->rows.size(), 1u);
  const auto& row = rows->rows[0];
  // The mode is a comma-separated list, so it is searched for the one entry that matters here.
  EXPECT_NE(row[0]->find("STRICT_TRANS_TABLES"), std::string::npos);
  EXPECT_EQ(*row[1], "utf8mb4");
  EXPECT_EQ(*row[2], "utf8mb4");
  EXPECT_EQ(*row[3], "SYSTEM");
}

// Date and time columns come back as the text the server itself gives them (CAST AS CHAR), for
// every kind and precision, including MariaDB's all-zero date.
TEST_F(GormTest, TimeColumnsReadAsTheServersText) {
  dal::Executor& db = *dal::GormDb();
  // Clears what an earlier run left behind when a failed assertion ended it before the DROP at the
  // end.
  ASSERT_TRUE(db.Exec("DROP TABLE IF EXISTS dal_gorm_times", {}).ok());
  auto made = db.Exec(
      "CREATE TABLE dal_gorm_times (id INT NOT NULL PRIMARY KEY, d DATE NULL, dt DATETIME NULL,"
      " dt1 DATETIME(1) NULL, dt3 DATETIME(3) NULL, dt6 DATETIME(6) NULL, ts TIMESTAMP NULL,"
      " t TIME(2) NULL) ENGINE=InnoDB",
      {});
  ASSERT_TRUE(made.ok()) << made.error();
  // Each row gives the columns after id in table order. The TIMESTAMP values keep a day's distance
  // from the start of 1970 and stay below the limit in 2038, so that they are valid in whatever
  // time zone the server uses.
  const std::vector<std::string> values[] = {
      {"2024-02-29", "2024-02-29 13:45:06", "2024-02-29 13:45:06.5", "2024-02-29 13:45:06.5",
       "2024-02-29 13:45:06.012345", "2024-02-29 13:45:06", "-838:59:59.5"},
      {"0000-00-00", "0000-00-00 00:00:00", "0000-00-00 00:00:00", "0000-00-00 00:00:00",
       "0000-00-00 00:00:00", "1970-01-02 00:00:00", "00:00:00"},
      {"9999-12-31", "9999-12-31 23:59:59", "1000-01-01 00:00:00.9", "2001-02-03 04:05:06",
       "2001-02-03 04:05:06.000001", "2037-12-31 00:00:00", "12:34:56.07"},
  };
  int id = 0;
  for (const auto& row : values) {
    // The id comes first, then the seven texts, to fill the eight placeholders.
    dal::Args args{int64_t{++id}};
    for (const auto& value : row) args.emplace_back(value);
    auto inserted = db.Exec("INSERT INTO dal_gorm_times VALUES (?, ?, ?, ?, ?, ?, ?, ?)", args);
    ASSERT_TRUE(inserted.ok()) << inserted.error();
  }
  // The last row sets only its id, so the other columns are NULL.
  ASSERT_TRUE(db.Exec("INSERT INTO dal_gorm_times (id) VALUES (?)", dal::MakeArgs(++id)).ok());
  const char* columns[] = {"d", "dt", "dt1", "dt3", "dt6", "ts", "t"};
  for (const char* column : columns) {
    SCOPED_TRACE(column);
    // A column name cannot be bound as a value, so it is joined into the text from the fixed list
    // above. The server's own CAST supplies the expected text beside each value.
    auto rows = db.Query(std::string("SELECT ") + column + ", CAST(" + column +
                             " AS CHAR) FROM dal_gorm_times ORDER BY id",
                         {});
    ASSERT_TRUE(rows.ok()) << rows.error();
    ASSERT_EQ(rows->rows.size(), 4u);
    for (const auto& row : rows->rows) EXPECT_EQ(row[0], row[1]);
    // The comparison above would also hold if both sides were wrong in the same way, so the NULL
    // row is checked by itself.
    EXPECT_EQ(rows->rows.back()[0], std::nullopt);
  }
  auto first = db.Query("SELECT d, dt, dt1, dt3, dt6 FROM dal_gorm_times WHERE id = ?",
                        dal::MakeArgs(int64_t{1}));
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_EQ(first->rows.size(), 1u);
  // Fractions are filled up to the precision of the column: ".5" stays ".5" in DATETIME(1) but
  // reads ".500" in DATETIME(3).
  EXPECT_EQ(first->rows[0], (std::vector<std::optional<std::string>>{
                                "2024-02-29", "2024-02-29 13:45:06", "2024-02-29 13:45:06.5",
                                "2024-02-29 13:45:06.500", "2024-02-29 13:45:06.012345"}));
  ASSERT_TRUE(db.Exec("DROP TABLE dal_gorm_times", {}).ok());
}

// Whole-number columns come back as their decimal text, unsigned and zero-filled ones included.
TEST_F(GormTest, IntegerColumnsReadAsTheirText) {
  dal::Executor& db = *dal::GormDb();
  ASSERT_TRUE(db.Exec("DROP TABLE IF EXISTS dal_gorm_integers", {}).ok());
  auto made = db.Exec(
      "CREATE TABLE dal_gorm_integers (id INT NOT NULL PRIMARY KEY, ti TINYINT NULL,"
      " tu TINYINT UNSIGNED NULL, si SMALLINT NULL, mi MEDIUMINT NULL, i INT NULL,"
      " bi BIGINT NULL, bu BIGINT UNSIGNED NULL, z INT(5) ZEROFILL NULL) ENGINE=InnoDB",
      {});
  ASSERT_TRUE(made.ok()) << made.error();
  // The first row holds the lowest values, the second the highest. 9223372036854775808 in the
  // third is one above the signed maximum, so it would come out negative if read as signed.
  const std::vector<std::string> values[] = {
      {"-128", "0", "-32768", "-8388608", "-2147483648", "-9223372036854775808", "0", "0"},
      {"127", "255", "32767", "8388607", "2147483647", "9223372036854775807",
       "18446744073709551615", "42"},
      {"0", "7", "-1", "10", "-100", "1000000", "9223372036854775808", "123456"},
  };
  // ZEROFILL pads to the display width of 5: 0 reads "00000" and 42 reads "00042", while 123456 is
  // already wider and stays whole.
  const std::vector<std::string> zero_filled = {"00000", "00042", "123456"};
  int id = 0;
  for (const auto& row : values) {
    dal::Args args{int64_t{++id}};
    for (const auto& value : row) args.emplace_back(value);
    auto inserted =
        db.Exec("INSERT INTO dal_gorm_integers VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", args);
    ASSERT_TRUE(inserted.ok()) << inserted.error();
  }
  ASSERT_TRUE(db.Exec("INSERT INTO dal_gorm_integers (id) VALUES (?)", dal::MakeArgs(++id)).ok());
  auto rows =
      db.Query("SELECT ti, tu, si, mi, i, bi, bu, z FROM dal_gorm_integers ORDER BY id", {});
  ASSERT_TRUE(rows.ok()) << rows.error();
  ASSERT_EQ(rows->rows.size(), 4u);
  for (size_t r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    // Leaves out the last input, the one for the zero-filled column, because its text differs from
    // what was written; the padded form is added next.
    std::vector<std::optional<std::string>> expected(values[r].begin(), values[r].end() - 1);
    expected.push_back(zero_filled[r]);
    EXPECT_EQ(rows->rows[r], expected);
  }
  // Eight default-made optionals, one NULL for each selected column.
  EXPECT_EQ(rows->rows[3], std::vector<std::optional<std::string>>(8));
  ASSERT_TRUE(db.Exec("DROP TABLE dal_gorm_integers", {}).ok());
}

// One statement run again and again keeps the buffers of its last result: each text still comes
// back whole whether it is shorter or longer than the one before (a long one beyond what is
// kept), and a column whose kind changed under the statement reads as its new kind.
TEST_F(GormTest, OneStatementReadsEveryResultWhole) {
  dal::Executor& db = *dal::GormDb();
  ASSERT_TRUE(db.Exec("DROP TABLE IF EXISTS dal_gorm_lengths", {}).ok());
  ASSERT_TRUE(db.Exec("CREATE TABLE dal_gorm_lengths (id INT NOT NULL PRIMARY KEY, n INT NULL,"
                      " body MEDIUMTEXT NULL) ENGINE=InnoDB",
                      {})
                  .ok());
  // Goes up and down on purpose: a short text after a long one would show leftover bytes, a long
  // one after a short one would be cut. Length 0 must read as an empty text and not as NULL, and
  // 70000 is more than a plain TEXT column could hold.
  const size_t lengths[] = {3, 300, 70000, 10, 200000, 0, 65};
  const std::string kRead = "SELECT n, body FROM dal_gorm_lengths WHERE id = ?";
  for (size_t i = 0; i < std::size(lengths); ++i) {
    SCOPED_TRACE(lengths[i]);
    // A different letter each time, so that bytes left from an earlier result cannot look right.
    const std::string body(lengths[i], static_cast<char>('a' + i));
    // REPLACE keeps a single row with id 1, so the read can use the same text and the same
    // argument throughout.
    ASSERT_TRUE(db.Exec("REPLACE INTO dal_gorm_lengths VALUES (1, ?, ?)",
                        dal::MakeArgs(static_cast<int64_t>(i), body))
                    .ok());
    auto rows = db.Query(kRead, dal::MakeArgs(int64_t{1}));
    ASSERT_TRUE(rows.ok()) << rows.error();
    ASSERT_EQ(rows->rows.size(), 1u);
    EXPECT_EQ(rows->rows[0][0], std::to_string(i));
    EXPECT_EQ(rows->rows[0][1], body);
  }
  // The column turns from a number into text while the text of the statement stays the same; 90
  // characters also exceed the length of an INT.
  ASSERT_TRUE(db.Exec("ALTER TABLE dal_gorm_lengths MODIFY n VARCHAR(100) NULL", {}).ok());
  ASSERT_TRUE(
      db.Exec("UPDATE dal_gorm_lengths SET n = ?", dal::MakeArgs(std::string(90, 'n'))).ok());
  auto rows = db.Query(kRead, dal::MakeArgs(int64_t{1}));
  ASSERT_TRUE(rows.ok()) << rows.error();
  ASSERT_EQ(rows->rows.size(), 1u);
  EXPECT_EQ(rows->rows[0][0], std::string(90, 'n'));
  ASSERT_TRUE(db.Exec("DROP TABLE dal_gorm_lengths", {}).ok());
}

// One table per test binary, made fresh for the suite.
class GormTableTest : public GormTest {
 protected:
  static void SetUpTestSuite() {
    // A static method of the same name hides the one in the base class, so it has to be called
    // here, before the shared pool is used.
    GormTest::SetUpTestSuite();
    auto made = dal::GormDb()->Exec("DROP TABLE IF EXISTS dal_gorm_value", {});
    ASSERT_TRUE(made.ok()) << made.error();
    made = dal::GormDb()->Exec(
        "CREATE TABLE dal_gorm_value ("
        " id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
        " name VARCHAR(200) NULL,"
        " body MEDIUMTEXT NULL,"
        " small INT NULL,"
        " big BIGINT UNSIGNED NULL,"
        " ratio DOUBLE NULL,"
        " amount DECIMAL(12, 2) NULL,"
        " happened DATETIME NULL,"
        " day DATE NULL,"
        " UNIQUE KEY uk_name (name)"
        ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
        {});
    ASSERT_TRUE(made.ok()) << made.error();
  }
  // DELETE leaves the id counter running, so tests must not expect particular ids.
  void SetUp() override { ASSERT_TRUE(dal::GormDb()->Exec("DELETE FROM dal_gorm_value", {}).ok()); }

  // Takes the executor because the answer depends on it: a transaction also counts its own
  // uncommitted rows. The -1 after a failure equals no count that a test expects.
  static int64_t Rows(dal::Executor& ex) {
    auto count = dal::SelectInt(ex, "SELECT COUNT(*) FROM dal_gorm_value", {});
    EXPECT_TRUE(count.ok()) << count.error();
    return count.ok() ? *count : -1;
  }
};

TEST_F(GormTableTest, BoundValuesRoundTrip) {
  // Decimals and dates are bound as text, and the expected side is always the text that comes
  // back, or nothing for NULL.
  struct Case {
    const char* name;
    dal::Args args;
    std::vector<std::optional<std::string>> expected;
  } cases[] = {
      {"quotes and backslashes",
       {std::string("O'Brien \"x\" \\ ; --"), record::SqlNull{}, int64_t{-7}, uint64_t{0}, 0.1,
        std::string("12.34"), std::string("2024-02-29 13:45:06"), std::string("2024-02-29")},
       {"O'Brien \"x\" \\ ; --", std::nullopt, "-7", "0", "0.1", "12.34", "2024-02-29 13:45:06",
        "2024-02-29"}},
      {"unicode and extremes",
       {std::string("汉字 😀 ünïcode"), std::string(100000, 'x'), int64_t{-2147483648LL},
        uint64_t{18446744073709551615ULL}, -0.25, std::string("-9999999999.99"),
        std::string("1970-01-01 00:00:00"), std::string("9999-12-31")},
       {"汉字 😀 ünïcode", std::string(100000, 'x'), "-2147483648", "18446744073709551615", "-0.25",
        "-9999999999.99", "1970-01-01 00:00:00", "9999-12-31"}},
      {"all null",
       {std::string("nulls"), record::SqlNull{}, record::SqlNull{}, record::SqlNull{},
        record::SqlNull{}, record::SqlNull{}, record::SqlNull{}, record::SqlNull{}},
       {"nulls", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
        std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto inserted = dal::GormDb()->Exec(
        "INSERT INTO dal_gorm_value (name, body, small, big, ratio, amount, happened, day) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        c.args);
    ASSERT_TRUE(inserted.ok()) << inserted.error();
    EXPECT_EQ(inserted->rows_affected, 1u);
    EXPECT_GT(inserted->last_insert_id, 0u);
    // Read back by the generated id, since the table's ids do not start again for each case.
    auto rows = dal::GormDb()->Query(
        "SELECT name, body, small, big, ratio, amount, happened, day FROM dal_gorm_value "
        "WHERE id = ?",
        dal::MakeArgs(static_cast<int64_t>(inserted->last_insert_id)));
    ASSERT_TRUE(rows.ok()) << rows.error();
    ASSERT_EQ(rows->rows.size(), 1u);
    // Column names must come in the order of the select list, matching the values below.
    EXPECT_EQ(rows->columns, (std::vector<std::string>{"name", "body", "small", "big", "ratio",
                                                       "amount", "happened", "day"}));
    EXPECT_EQ(rows->rows[0], c.expected);
  }
}

TEST_F(GormTableTest, ValueThatLooksLikeSqlIsOnlyAValue) {
  ASSERT_TRUE(
      dal::GormDb()
          ->Exec("INSERT INTO dal_gorm_value (name) VALUES (?)", dal::MakeArgs(std::string("a")))
          .ok());
  // Joined into the text, this value would make the condition true for each row and count 1.
  // Bound, it is compared as a whole with the name "a" and counts 0.
  auto matched =
      dal::SelectInt(*dal::GormDb(), "SELECT COUNT(*) FROM dal_gorm_value WHERE name = ?",
                     dal::MakeArgs(std::string("x' OR '1'='1")));
  ASSERT_TRUE(matched.ok()) << matched.error();
  EXPECT_EQ(*matched, 0);
}

TEST_F(GormTableTest, ServerErrorsCarryTheirCodeAndKeepTheConnection) {
  // The last case has no server number: the count of arguments is checked against the placeholders
  // and refused with a text of its own.
  struct Case {
    const char* name;
    const char* sql;
    dal::Args args;
    const char* error_start;
  } cases[] = {
      {"bad number in strict mode", "INSERT INTO dal_gorm_value (name, small) VALUES (?, ?)",
       dal::MakeArgs(std::string("n1"), std::string("abc")), "Error 1366 (22007): "},
      {"duplicate key", "INSERT INTO dal_gorm_value (name) VALUES (?), (?)",
       dal::MakeArgs(std::string("dup"), std::string("dup")), "Error 1062 (23000): "},
      {"syntax", "SELEC 1", {}, "Error 1064 (42000): "},
      {"wrong number of values", "SELECT ?", {}, "sql: expected 1 arguments, got 0"},
  };
  // With a single connection, the same id before and after proves that no failure caused a
  // reconnect.
  auto db = OpenPool(1, 1);
  ASSERT_TRUE(db);
  int64_t id = ConnectionId(*db);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto failed = db->Exec(c.sql, c.args);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().rfind(c.error_start, 0), 0u) << failed.error();
  }
  EXPECT_EQ(ConnectionId(*db), id) << "a statement error must not drop the connection";
  // The duplicate insert must not leave its first row behind either, since a failed statement is
  // undone as a whole.
  EXPECT_EQ(Rows(*db), 0);
}

TEST_F(GormTableTest, TransactionCommitsWhenTheBodySucceeds) {
  common::Status status = dal::WithTransaction(*dal::GormDb(), [](dal::Transaction& tx) {
    // Both branches are wrapped in one Status, whose outcome decides between commit and rollback.
    return common::Status(
        tx.Exec("INSERT INTO dal_gorm_value (name) VALUES (?)", dal::MakeArgs(std::string("kept")))
                .ok()
            ? common::Ok()
            : common::MakeError("insert failed"));
  });
  ASSERT_TRUE(status.ok()) << status.error();
  // Counted outside the transaction, so the row is seen only if it was committed.
  EXPECT_EQ(Rows(*dal::GormDb()), 1);
}

TEST_F(GormTableTest, TransactionRollsBackWhenTheBodyFails) {
  common::Status status = dal::WithTransaction(*dal::GormDb(), [](dal::Transaction& tx) {
    auto inserted =
        tx.Exec("INSERT INTO dal_gorm_value (name) VALUES (?)", dal::MakeArgs(std::string("gone")));
    // An insert that fails would end with its own text, which the check on "body failed" below
    // tells apart.
    if (!inserted.ok()) return common::Status(common::MakeError(inserted.error()));
    EXPECT_EQ(Rows(tx), 1) << "the transaction sees its own row";
    return common::Status(common::MakeError("body failed"));
  });
  ASSERT_FALSE(status.ok());
  // The caller gets the error of the body itself, not one about the rollback.
  EXPECT_EQ(status.error(), "body failed");
  EXPECT_EQ(Rows(*dal::GormDb()), 0);
}

TEST_F(GormTableTest, TransactionLeftOpenRollsBack) {
  {
    // Nothing ends this transaction by hand; leaving the block destroys it, and that has to roll
    // it back.
    auto tx = dal::Transaction::Begin(*dal::GormDb());
    ASSERT_TRUE(tx.ok()) << tx.error();
    ASSERT_TRUE((*tx)
                    ->Exec("INSERT INTO dal_gorm_value (name) VALUES (?)",
                           dal::MakeArgs(std::string("open")))
                    .ok());
    // Runs on another connection of the shared pool, because the transaction keeps its own.
    EXPECT_EQ(Rows(*dal::GormDb()), 0) << "others do not see uncommitted rows";
  }
  EXPECT_EQ(Rows(*dal::GormDb()), 0);
}

TEST_F(GormTableTest, FinishedTransactionRefusesWork) {
  auto tx = dal::Transaction::Begin(*dal::GormDb());
  ASSERT_TRUE(tx.ok()) << tx.error();
  ASSERT_TRUE((*tx)->Commit().ok());
  // A harmless statement, so that the refusal can come only from the finished state.
  EXPECT_FALSE((*tx)->Exec("SELECT 1", {}).ok());
  auto again = (*tx)->Commit();
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "sql: transaction has already been committed or rolled back");
}

TEST_F(GormTableTest, ReadsWithoutRowsGiveNotFoundOrZero) {
  auto one =
      dal::SelectOne<ValueRow>(*dal::GormDb(), "SELECT id, name FROM dal_gorm_value WHERE id = ?",
                               dal::MakeArgs(int64_t{-1}));
  ASSERT_FALSE(one.ok());
  EXPECT_EQ(one.error(), "record not found");
  // MAX over an empty table still gives one row, holding NULL, unlike the read above, which gives
  // no row at all.
  auto max = dal::SelectInt(*dal::GormDb(), "SELECT MAX(id) FROM dal_gorm_value", {});
  ASSERT_TRUE(max.ok()) << max.error();
  EXPECT_EQ(*max, 0) << "NULL reads as 0";
}

TEST_F(GormTableTest, RowsAreReadIntoRecordsByColumnName) {
  ASSERT_TRUE(dal::GormDb()
                  ->Exec("INSERT INTO dal_gorm_value (name, small) VALUES (?, ?)",
                         dal::MakeArgs(std::string("read me"), int64_t{5}))
                  .ok());
  // The columns come in another order than the fields, and "ignored" matches no field, which must
  // not make the read fail.
  auto rows = dal::Select<ValueRow>(*dal::GormDb(),
                                    "SELECT small AS ignored, name, id FROM dal_gorm_value", {});
  ASSERT_TRUE(rows.ok()) << rows.error();
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].name, "read me");
  EXPECT_GT((*rows)[0].id, 0);
}

}  // namespace
