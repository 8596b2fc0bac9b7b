// What the MariaDB dump and client tools are handed: arguments without the password, and the
// option file text that carries it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/service/database/mysql_tools.h"
#include "config/config.h"
#include "framework/dal/mysql_config_file.h"

namespace {

TEST(MysqlTools, PasswordOnlyInTheOptionFile) {
  config::MysqlConfig mysql;
  mysql.host = "127.0.0.1";
  mysql.port = 3307;
  mysql.username = "zdht";
  mysql.password = "s3cret";
  mysql.database = "zdht_db";
  EXPECT_EQ(
      service::MysqlToolArgs("/tmp/o.cnf", mysql),
      (std::vector<std::string>{"--defaults-extra-file=/tmp/o.cnf", "-h", "127.0.0.1", "-P", "3307",
                                "-u", "zdht", "--default-character-set=utf8mb4", "zdht_db"}));
  EXPECT_EQ(dal::MysqlClientOptionText(""), "[client]\npassword=\"\"\n");
  EXPECT_EQ(dal::MysqlClientOptionText("a#b \"c\"\\d"),
            "[client]\npassword=\"a#b \\\"c\\\"\\\\d\"\n");
}

}  // namespace
