// Backup and restore through the server's own code next to the dump and client tools run by
// hand, on the same data in the same run: fills the run's database with N contracts, then in
// each round times the server's backup, the dump tool typed as a shell command, the server's
// restore and the client tool fed the same file, and prints one "<what>_s=<seconds>" line each.
//   database_bench [contracts] [rounds]
// ZDHT_TEST_SERVERS names the servers' folder; BY_HAND_OPTIONS an option file holding the
// password for the commands typed by hand. run.sh sets both and sums the lines up.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/service/database/database_backup_service.h"
#include "app/service/database/database_restore_service.h"
#include "config/config.h"
#include "framework/dal/executor.h"
#include "framework/dal/gorm.h"
#include "framework/http/static_files.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBatch = 1000;

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "database_bench: %s\n", message.c_str());
  std::exit(1);
}

void FillContracts(int64_t count) {
  dal::Gorm& db = *dal::GormDb();
  if (auto cleared = db.Exec("DELETE FROM contract", {}); !cleared.ok()) Die(cleared.error());
  const std::string text(200, 'x');
  for (int64_t start = 0; start < count; start += kBatch) {
    std::string sql = "INSERT INTO contract (htbh, htmc, htje, htqdrq, htzynr, ywy) VALUES ";
    dal::Args args;
    for (int64_t i = start; i < std::min(count, start + kBatch); ++i) {
      sql += i == start ? "(?, ?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?, ?)";
      dal::Args row =
          dal::MakeArgs("HT-BENCH-" + std::to_string(i), "合同 " + std::to_string(i),
                        std::to_string(i % 100000) + ".25",
                        "2024-" + std::to_string(1 + i % 12) + "-15", text, std::string("业务员"));
      args.insert(args.end(), row.begin(), row.end());
    }
    if (auto inserted = db.Exec(sql, args); !inserted.ok()) Die(inserted.error());
  }
}

// The tools as the server finds them: MySql/bin below the working folder.
void PrepareWorkFolder() {
  fs::path work = fs::temp_directory_path() / ("zdht-database-bench-" + std::to_string(getpid()));
  fs::create_directories(work / "MySql/bin");
  fs::current_path(work);
  std::ofstream("MySql/my.ini") << "[mysqld]\n";
  fs::create_symlink("/usr/bin/mariadb-dump", "MySql/bin/mysqldump");
  fs::create_symlink("/usr/bin/mariadb", "MySql/bin/mysql");
}

template <class F>
double Seconds(F&& run) {
  auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t contracts = argc > 1 ? std::atoll(argv[1]) : 100000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  testing_support::InitForTests();
  PrepareWorkFolder();
  std::printf("work_dir=%s\n", fs::current_path().c_str());
  std::fflush(stdout);
  FillContracts(contracts);
  std::printf("contracts=%lld\n", static_cast<long long>(contracts));

  const char* options = std::getenv("BY_HAND_OPTIONS");
  if (options == nullptr) Die("BY_HAND_OPTIONS names no option file");
  const config::MysqlConfig& mysql = config::Data().mysql;
  const std::string connection = std::string("--defaults-extra-file=") + options +
                                 " -h 127.0.0.1 -P " + std::to_string(mysql.port) + " -u " +
                                 mysql.username + " --default-character-set=utf8mb4 " +
                                 mysql.database;
  const std::string hand_file = (fs::current_path() / "by-hand.sql").string();
  const std::string hand_dump = "mariadb-dump " + connection + " > " + hand_file + " 2>/dev/null";

  service::DatabaseBackupService backups(dal::GormDb());
  std::string file;
  for (int round = 0; round < rounds; ++round) {
    double server_backup = Seconds([&] {
      auto made = backups.CreateBackup();
      if (!made.ok()) Die(made.error());
      file = *made;
    });
    double hand_backup = Seconds([&] {
      if (std::system(hand_dump.c_str()) != 0) Die("the dump typed by hand failed");
    });
    double server_restore = Seconds([&] {
      if (auto restored = service::DatabaseRestoreService().RestoreDatabase(file); !restored.ok())
        Die(restored.error());
    });
    const std::string hand_restore_command = "mariadb " + connection + " < " +
                                             (http::BackupFolder() / file).string() +
                                             " >/dev/null 2>&1";
    double hand_restore = Seconds([&] {
      if (std::system(hand_restore_command.c_str()) != 0) Die("the restore typed by hand failed");
    });
    std::printf(
        "server_backup_s=%.3f\nhand_backup_s=%.3f\nserver_restore_s=%.3f\n"
        "hand_restore_s=%.3f\n",
        server_backup, hand_backup, server_restore, hand_restore);
    std::fflush(stdout);
  }
  std::printf("backup_file=%s\n", (http::BackupFolder() / file).c_str());
  return 0;
}
