// Encoding of two large answers in a loop, through the streaming writer of the answer envelope
// and through the document-tree path it replaced (one JSON value per field, then a dump), on one
// core. Run by hand: bench/answers/answers_bench [seconds per case, default 2]
//
//   menu list   200 menu rows (about 40 KB), as GET /api/system/menu/list answers them
//   contracts   a page of 100 contracts of 40 columns, as a contract list answers it
// Then a page of 100 contract rows as the database hands their cells over: read into records of
// the contract model (as a contract list's SELECT does), and those records written as JSON.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/dto/system/menu_list_response.h"
#include "app/model/files/contract.h"
#include "common/decimal/decimal.h"
#include "framework/dal/executor.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"
#include "framework/record/write_json.h"
#include "framework/response/response.h"
#include "support/tree_dump.h"

namespace {

// A contract row of 40 columns: texts, amounts, dates and a flag, as the contract table has.
struct ContractRow {
  int64_t id = 0;
  std::string htbh, htmc, htfl, sfklx;
  decimal::Decimal htje;
  std::string money_type, jsfs;
  datetime::Date htqdrq;
  std::string htzt, ssxm, htxs, htzxfs, zrbm, zrr, htbd;
  datetime::Date start_date, end_date;
  std::string htjf, htjf_fzr, htyf, htyf_fzr, htzynr, htycqk, swhtwz;
  bool htsfgd = false;
  std::string ywy;
  datetime::Date htlrrq;
  std::string lrr, xgr;
  datetime::Date htxgrq;
  std::string remarks, zdy1, zdy2, zdy3, zdy4, zdy5, zdy6;
  decimal::Decimal received;
  std::string note;
};
BOOST_DESCRIBE_STRUCT(ContractRow, (),
                      (id, htbh, htmc, htfl, sfklx, htje, money_type, jsfs, htqdrq, htzt, ssxm,
                       htxs, htzxfs, zrbm, zrr, htbd, start_date, end_date, htjf, htjf_fzr, htyf,
                       htyf_fzr, htzynr, htycqk, swhtwz, htsfgd, ywy, htlrrq, lrr, xgr, htxgrq,
                       remarks, zdy1, zdy2, zdy3, zdy4, zdy5, zdy6, received, note))

std::vector<ContractRow> Contracts(int n) {
  std::vector<ContractRow> rows(n);
  for (int i = 0; i < n; ++i) {
    ContractRow& r = rows[i];
    r.id = 100000 + i;
    r.htbh = "HT-20261226-" + std::to_string(1000 + i);
    r.htmc = "办公楼改造工程施工合同（第" + std::to_string(i) + "标段）";
    r.htfl = "工程类/施工/土建";
    r.sfklx = i % 2 ? "收款" : "付款";
    r.htje = *decimal::Decimal::Parse(std::to_string(1234567 + i * 13) + ".50");
    r.money_type = "人民币";
    r.jsfs = "银行转账";
    r.htqdrq = datetime::Date::FromLocal(2026, 1 + i % 12, 1 + i % 28);
    r.htzt = "执行中";
    r.ssxm = "总部/基建项目";
    r.htxs = "书面合同";
    r.htzxfs = "分期执行";
    r.zrbm = "工程部/项目一组";
    r.zrr = "张三";
    r.htbd = "办公楼三层至五层的装修与改造";
    r.start_date = datetime::Date::FromLocal(2026, 2, 1);
    r.end_date = datetime::Date::FromLocal(2027, 1, 31);
    r.htjf = "某某建设集团有限公司";
    r.htjf_fzr = "李四";
    r.htyf = "某某装饰工程有限公司";
    r.htyf_fzr = "王五";
    r.htzynr = "合同主要内容：按图施工，工期三百天，质量合格，验收后支付尾款 <5%> & 保修金。";
    r.htycqk = "";
    r.swhtwz = "档案室 A-3 柜";
    r.htsfgd = i % 3 == 0;
    r.ywy = "赵六";
    r.htlrrq = datetime::Date::FromLocal(2026, 12, 26);
    r.lrr = "admin";
    r.xgr = "admin";
    r.remarks = "备注";
    r.zdy1 = "自定义一";
    r.zdy2 = "自定义二";
    r.received = *decimal::Decimal::Parse("1000.1");
    r.note = "line one\nline two";
  }
  return rows;
}

std::vector<dto::MenuListResponse> Menus(int n) {
  std::vector<dto::MenuListResponse> rows(n);
  for (int i = 0; i < n; ++i) {
    auto& m = rows[i];
    m.menu_id = 2000 + i;
    m.menu_name = i % 4 ? "合同新增" : "系统管理";
    m.parent_id = i / 8;
    m.order_num = i % 8;
    m.path = i % 4 ? "" : "system";
    m.component = i % 4 ? "" : "system/user/index";
    m.route_name = "";
    m.is_frame = 1;
    m.menu_type = i % 4 ? "F" : "C";
    m.visible = "0";
    m.perms = "files:contract:add";
    m.icon = i % 4 ? "#" : "user";
    m.status = "0";
    m.create_time = datetime::Datetime::FromLocal(2026, 12, 1, 9, 30, 0);
  }
  return rows;
}

// The path the streaming writer replaced, kept here as the reference to beat.
template <class Rows>
std::string TreeBody(const Rows& rows, int64_t total) {
  std::map<std::string, nlohmann::ordered_json> data;
  data["rows"] = record::ToJson(rows);
  data["total"] = total;
  data["code"] = 200;
  data["msg"] = "成功";
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [key, value] : data) object[key] = value;
  return testing_support::DumpThroughTree(object);
}

template <class Rows>
std::string StreamBody(const Rows& rows, int64_t total) {
  return response::Response::NewSuccess().SetPageData(rows, total).Body();
}

struct Measure {
  double ns_per_answer = 0;
  double mb_per_second = 0;
  size_t bytes = 0;
};

// Repeats step for about `seconds`; the time of one step.
template <class Step>
double MicrosecondsEach(double seconds, Step step) {
  using Clock = std::chrono::steady_clock;
  int64_t count = 0;
  const auto start = Clock::now();
  const auto stop = start + std::chrono::duration<double>(seconds);
  while (Clock::now() < stop) {
    step();
    ++count;
  }
  return std::chrono::duration<double>(Clock::now() - start).count() * 1e6 / count;
}

Measure Run(double seconds, const std::function<std::string()>& encode) {
  const size_t bytes = encode().size();
  size_t sink = 0;
  const double us = MicrosecondsEach(seconds, [&] { sink += encode().size(); });
  if (sink == 42) std::puts("");
  return {us * 1000, bytes / us, bytes};
}

template <class Rows>
void Compare(const char* name, const Rows& rows, double seconds) {
  if (TreeBody(rows, 1000) != StreamBody(rows, 1000)) {
    std::fprintf(stderr, "%s: the two paths give different bytes\n", name);
    std::exit(1);
  }
  Measure tree = Run(seconds, [&] { return TreeBody(rows, 1000); });
  Measure stream = Run(seconds, [&] { return StreamBody(rows, 1000); });
  std::printf("| %s | %zu | %.1f | %.0f | %.1f | %.0f | %.1fx |\n", name, stream.bytes,
              tree.ns_per_answer / 1000, tree.mb_per_second, stream.ns_per_answer / 1000,
              stream.mb_per_second, tree.ns_per_answer / stream.ns_per_answer);
}

// One contract row's columns and cells, as a page of the seeded benchmark data holds them.
constexpr std::pair<const char*, const char*> kContractCells[] = {
    {"id", "17"},
    {"htbh", "CPU-17"},
    {"htmc", "合同名称 17"},
    {"htfl", "销售合同"},
    {"sfklx", "收款"},
    {"htje", "174.25"},
    {"money_type", "人民币"},
    {"jsfs", "银行转账"},
    {"htqdrq", "2024-01-18"},
    {"htzt", "执行中"},
    {"ssxm", "项目 17"},
    {"htxs", "书面"},
    {"htzxfs", "分期"},
    {"zrbm", "销售部"},
    {"zrr", "负责人17"},
    {"htbd", "标的物"},
    {"start_date", "2024-02-01"},
    {"end_date", "2026-12-31"},
    {"htjf", "甲方单位 17"},
    {"htjf_fzr", "张三"},
    {"htyf", "乙方单位 17"},
    {"htyf_fzr", "李四"},
    {"htzynr", "主要内容：供货与安装，按期验收。"},
    {"htycqk", ""},
    {"swhtwz", "档案柜 A-3"},
    {"htsfgd", "1"},
    {"ywy", "王五"},
    {"htlrrq", "2024-01-02"},
    {"lrr", "admin"},
    {"xgr", "admin"},
    {"htxgrq", "2024-03-01"},
    {"remarks", "备注：合同执行情况良好，按期付款。"},
    {"zdy1", "自定义一"},
    {"zdy2", "自定义二"},
    {"zdy3", ""},
    {"zdy4", ""},
    {"zdy5", ""},
    {"zdy6", ""},
};

void ContractRows(double seconds) {
  std::vector<std::string_view> columns;
  std::vector<dal::Cell> cells;
  for (const auto& [column, cell] : kContractCells) {
    columns.emplace_back(column);
    cells.emplace_back(cell);
  }
  std::vector<model::Contract> records;
  const double read = MicrosecondsEach(seconds, [&] {
    dal::RecordReader<model::Contract> reader(records);
    reader.Start(columns, 100);
    for (int i = 0; i < 100; ++i)
      if (!reader.Row(cells).ok()) std::exit(1);
  });
  size_t bytes = 0;
  const double write = MicrosecondsEach(seconds, [&] { bytes = record::JsonText(records).size(); });
  std::printf(
      "\n| page | JSON bytes | rows into records us/page | records into JSON us/page |\n"
      "|---|---|---|---|\n| 100 contract rows | %zu | %.1f | %.1f |\n",
      bytes, read, write);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  std::printf(
      "| answer | bytes | tree us/answer | tree MB/s | writer us/answer | writer MB/s | speed-up "
      "|\n|---|---|---|---|---|---|---|\n");
  Compare("menu list (200 rows)", Menus(200), seconds);
  Compare("contracts (100 rows x 40 columns)", Contracts(100), seconds);
  ContractRows(seconds);
}
