// Starts the whole API in-process over the servers named by ZDHT_TEST_SERVERS, seeds what the
// measured lists show (20 users, 50 operation log rows, 1 000 contracts with every column
// filled), signs in as the super user, prints "port=<port>", "store_connections=<its MariaDB
// connection bound>" and "token=<token>" on one line each, and serves until it is killed.
// run_cpu.sh points wrk at it.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "framework/dal/gorm.h"
#include "support/api_test_support.h"
#include "support/test_env.h"

namespace {

// Rows made by the database itself from its sequence tables, so the seed is three statements.
constexpr const char* kSeeds[] = {
    "INSERT INTO sys_user (user_name, nick_name, email, phonenumber, sex, status, create_by, "
    "create_time, remark) SELECT CONCAT('bench', seq), CONCAT('测试用户', seq), "
    "CONCAT('bench', seq, '@example.com'), CONCAT('1380000', LPAD(seq, 4, '0')), '0', '0', "
    "'admin', NOW(), '压测账号' FROM seq_1_to_20",
    "INSERT INTO sys_oper_log (title, business_type, oper_name, oper_ip, oper_location, status, "
    "oper_time) SELECT CONCAT('合同管理 <', seq, '>'), seq % 4, 'admin', '127.0.0.1', '内网IP', "
    "'0', NOW() - INTERVAL seq MINUTE FROM seq_1_to_50",
    "INSERT INTO contract (htbh, htmc, htfl, sfklx, htje, money_type, jsfs, htqdrq, htzt, ssxm, "
    "htxs, htzxfs, zrbm, zrr, htbd, start_date, end_date, htjf, htjf_fzr, htyf, htyf_fzr, "
    "htzynr, htycqk, swhtwz, htsfgd, ywy, htlrrq, lrr, xgr, htxgrq, remarks, zdy1, zdy2, zdy3, "
    "zdy4, zdy5, zdy6) SELECT CONCAT('CPU-', seq), CONCAT('合同名称 ', seq), '销售合同', '收款', "
    "seq * 10.25, '人民币', '银行转账', '2024-01-01' + INTERVAL seq % 300 DAY, '执行中', "
    "CONCAT('项目 ', seq % 40), '书面', '分期', '销售部', CONCAT('负责人', seq % 50), '标的物', "
    "'2024-02-01', '2026-12-31', CONCAT('甲方单位 ', seq % 700), '张三', "
    "CONCAT('乙方单位 ', seq % 900), '李四', '主要内容：供货与安装，按期验收。', '', "
    "'档案柜 A-3', seq % 2, '王五', '2024-01-02', 'admin', 'admin', '2024-03-01', "
    "'备注：合同执行情况良好，按期付款。', '自定义一', '自定义二', '', '', '', '' "
    "FROM seq_1_to_1000",
};

}  // namespace

int main() {
  testing_support::ApiClient admin;
  std::string token = admin.LoginAsAdmin();
  if (token.empty()) {
    std::fprintf(stderr, "signing in as the super user failed\n");
    return 1;
  }
  for (const char* sql : kSeeds) {
    auto done = dal::GormDb()->Exec(sql, {});
    if (!done.ok()) {
      std::fprintf(stderr, "seed: %s\n", done.error().c_str());
      return 1;
    }
  }
  std::printf("port=%d\nstore_connections=%lld\ntoken=%s\n",
              testing_support::ApiServer::Get().port(),
              static_cast<long long>(testing_support::TestEnv::Get().config().mysql.max_open_conns),
              token.c_str());
  std::fflush(stdout);
  while (true) pause();
}
