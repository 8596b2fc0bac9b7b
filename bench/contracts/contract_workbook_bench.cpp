// The contract workbook at volume, over the test harness's MariaDB (ZDHT_TEST_SERVERS): seeds
// contracts, exports all of them through the export's own code (display columns, slices read
// from the database, ExcelExporter) against raw libxlsxwriter writing the same cells from the
// same reads, exports them again through POST /api/files/contract/export, and imports a workbook
// through POST /api/files/contract/importData. Every measurement runs in a child process of its
// own, so that its peak memory is its own; the parent never opens the database.
//
//   bench/contracts/run_workbook.sh [export rows] [import rows]   (default 100000 and 10000)

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../common/child_run.h"
#include "../common/raw_sheet.h"
#include "app/model/files/fieldshow_set.h"
#include "app/service/files/contract_service.h"
#include "app/service/files/contract_workbook.h"
#include "app/service/files/field_show_service.h"
#include "common/excel/excel_exporter.h"
#include "common/upload/temp_file.h"
#include "framework/dal/crud.h"
#include "framework/dal/gorm.h"
#include "support/api_test_support.h"
#include "support/test_env.h"

namespace {

// Rows per read in ExportRaw. It is both the query limit and the end test there: a read that
// returns fewer rows than this is the last one.
constexpr int64_t kSlice = 2000;

using bench::Outcome;

// One run in a child process with the database open (opened before the timing).
Outcome InChild(
    const std::function<long long()>& work, const std::function<void()>& prepare = [] {}) {
  // The test setup must run here, in the child and ahead of the caller's own prepare step, because
  // that step may start the API on top of it. The clock excludes both, but peak memory covers the
  // whole life of the child, so it includes what they allocate.
  return bench::InChildOnce(work, [&] {
    testing_support::InitForTests();
    prepare();
  });
}

// Inserts in batches of 1000, so 2500 rows go in as 1000, 1000 and 500. The rows stay in the
// database after this child exits, which is how the export children that follow can read them.
// Returns rows, or -1 to mark the run as failed.
long long Seed(const std::string& prefix, int64_t rows) {
  std::vector<model::Contract> batch;
  for (int64_t i = 0; i < rows; i += 1000) {
    batch.clear();
    for (int64_t j = i; j < std::min(rows, i + 1000); ++j) {
      model::Contract c;
      c.htbh = prefix + "-" + std::to_string(j);
      c.htmc = "采购合同第" + std::to_string(j) + "号";
      c.htfl = "工程/土建";
      c.sfklx = j % 2 ? "收款" : "付款";
      c.htje = *decimal::Decimal::Parse(std::to_string(1000 + j) + ".50");
      c.money_type = "人民币";
      // The remainder keeps the day within 1 to 28, valid in every month; the end date below keeps
      // its month within 1 to 12 in the same way.
      c.htqdrq = datetime::Date::FromLocal(2025, 1, 1 + j % 28);
      c.htzt = j % 3 ? "履行中" : "已完成";
      c.zrbm = "采购部";
      c.zrr = "张三";
      c.end_date = datetime::Date::FromLocal(2026, 1 + j % 12, 1);
      c.htjf = "甲方公司" + std::to_string(j % 500);
      c.htyf = "乙方有限公司" + std::to_string(j % 300);
      c.htsfgd = j % 4 == 0;
      c.htlrrq = datetime::Date::FromLocal(2025, 2, 1);
      c.lrr = "录入者";
      // Four of five rows have empty remarks, so the seed holds both empty and filled text.
      c.remarks = j % 5 ? "" : "备注信息 " + std::to_string(j);
      batch.push_back(std::move(c));
    }
    if (!dal::InsertAll(*dal::GormDb(), batch).ok()) return -1;
  }
  return rows;
}

// Selects the rows made by Seed under the same prefix. Both direct exports build their request
// here, so they cover the same contracts.
dto::ContractListRequest AllOf(const std::string& prefix) {
  dto::ContractListRequest request;
  request.htbh = prefix + "-";
  request.selections = "all";
  return request;
}

// Both direct exports take their columns from here and do so inside the timed work, so the lookup
// costs each of them the same. A failed read gives an empty list.
std::vector<dto::FieldShowStruct> VisibleColumns() {
  auto rows = service::FieldShowService(*dal::GormDb()).GetFieldShowList(model::kFieldshowContract);
  return rows.ok() ? service::ContractExportColumns(std::move(*rows), false)
                   : std::vector<dto::FieldShowStruct>{};
}

// The columns are set up on the exporter before any row is written, and the file is saved last.
// The count returned is the exporter's own, and a failure in writing or saving gives -1.
long long ExportThroughExporter(const std::string& prefix, const std::string& path) {
  excel::ExcelExporter exporter;
  service::PrepareContractExport(exporter, VisibleColumns(), false);
  service::ContractService contracts(*dal::GormDb());
  auto written = service::WriteContractRows(exporter, contracts, AllOf(prefix));
  if (!written.ok() || !exporter.ExportToFile(path).ok()) return -1;
  return exporter.rows_written();
}

// The same reads and the same cell values, written by libxlsxwriter with the export's look.
long long ExportRaw(const std::string& prefix, const std::string& path) {
  const auto columns = VisibleColumns();
  bench::RawSheet raw = bench::OpenRawSheet(path, /*centred=*/true);
  lxw_workbook* wb = raw.workbook;
  lxw_worksheet* ws = raw.sheet;
  lxw_format* header = raw.header;
  lxw_format* odd = raw.odd;
  lxw_format* even = raw.even;
  for (size_t c = 0; c < columns.size(); ++c) {
    const auto col = static_cast<lxw_col_t>(c);
    worksheet_set_column(ws, col, col, service::ContractColumnWidth(columns[c].field_name),
                         nullptr);
    worksheet_write_string(ws, 0, col, columns[c].f_name.c_str(), header);
  }
  service::ContractService contracts(*dal::GormDb());
  // Row 0 holds the header. The counter is raised before each contract is written, so data starts
  // at row 1 and the final value is the number of contracts.
  lxw_row_t row = 0;
  // Highest id read so far. Each slice asks for ids above it instead of using an offset, so late
  // slices do not have to skip over all earlier rows.
  int64_t after = 0;
  while (true) {
    // The query is built afresh for every slice, so each one carries a single id condition.
    // Ordering by id is required: it makes the last row of a slice the right starting point for
    // the next.
    auto query = contracts.BuildContractQuery(AllOf(prefix));
    query.Where("id > ?", dal::MakeArgs(after)).Order("id ASC").Limit(kSlice);
    auto rows = query.Find();
    if (!rows.ok()) return -1;
    for (const auto& contract : *rows) {
      ++row;
      lxw_format* f = row % 2 ? odd : even;
      // In constant-memory mode a row is flushed once writing moves on to a later one, so the
      // height and all cells of a row must be set before the next row starts.
      worksheet_set_row(ws, row, 18, nullptr);
      for (size_t c = 0; c < columns.size(); ++c) {
        const auto col = static_cast<lxw_col_t>(c);
        utils::CellValue cell =
            utils::FormatExportValue(utils::FindFieldValue(contract, columns[c].field_name));
        if (const auto* text = std::get_if<std::string>(&cell)) {
          // A blank cell still carries the stripe's fill and border, so empty fields do not leave
          // gaps in the row.
          if (text->empty())
            worksheet_write_blank(ws, row, col, f);
          else
            worksheet_write_string(ws, row, col, text->c_str(), f);
        } else if (const auto* number = std::get_if<double>(&cell)) {
          worksheet_write_number(ws, row, col, *number, f);
        } else {
          worksheet_write_number(ws, row, col, static_cast<double>(std::get<int64_t>(cell)), f);
        }
      }
    }
    // With 4500 rows the reads give 2000, 2000 and 500, and the third ends the loop. With exactly
    // 4000 a third, empty read ends it, and leaving here keeps back() from being called on an
    // empty slice.
    if (static_cast<int64_t>(rows->size()) < kSlice) break;
    after = rows->back().id;
  }
  // Closing writes the file and frees the workbook with its sheet and formats, so none of them may
  // be used afterwards.
  return workbook_close(wb) == LXW_NO_ERROR ? static_cast<long long>(row) : -1;
}

// The API started in this process and a signed-in client for it, made before the timing.
testing_support::ApiClient& Admin() {
  // Built on the first call, inside the child that needs it. Passing SignIn as the prepare step
  // makes that first call happen before the clock starts.
  static testing_support::ApiClient admin;
  return admin;
}
void SignIn() { Admin().LoginAsAdmin(); }

long long ExportThroughRoute(const std::string& prefix) {
  auto answer =
      Admin().PostForm("/files/contract/export", {{"htbh", prefix + "-"}, {"selections", "all"}});
  // A JSON object in the answer is treated as an error report even with status 200, since a
  // successful export returns the workbook's bytes.
  if (answer.status != 200 || answer.json.is_object()) return -1;
  // The byte count only signals success by not being negative; Print works out the rate from the
  // row count it is given.
  return static_cast<long long>(answer.body.size());
}

// Runs in the parent and is not timed. It needs no database, so the children still start from a
// process that has never opened one. Returns the path, or an empty string if the workbook could
// not be closed properly.
std::string ImportWorkbook(const std::string& prefix, int64_t rows, const std::string& path) {
  lxw_workbook* wb = workbook_new(path.c_str());
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  // The order here must match the column numbers 0 to 10 used for the cells below, and the loop
  // bound of 11 must match the number of titles.
  const char* header[] = {"合同编号", "合同名称", "收付类型", "合同金额", "合同状态", "合同甲方",
                          "合同乙方", "录入日期", "录入人",   "签订日期", "备注信息"};
  for (lxw_col_t c = 0; c < 11; ++c) worksheet_write_string(ws, 0, c, header[c], nullptr);
  for (int64_t i = 0; i < rows; ++i) {
    const auto r = static_cast<lxw_row_t>(i + 1);
    const std::string number = prefix + "-" + std::to_string(i);
    const std::string name = "导入合同" + std::to_string(i);
    worksheet_write_string(ws, r, 0, number.c_str(), nullptr);
    worksheet_write_string(ws, r, 1, name.c_str(), nullptr);
    worksheet_write_string(ws, r, 2, "收款", nullptr);
    worksheet_write_number(ws, r, 3, 1000.5 + static_cast<double>(i), nullptr);
    worksheet_write_string(ws, r, 4, "履行中", nullptr);
    worksheet_write_string(ws, r, 5, "甲方", nullptr);
    worksheet_write_string(ws, r, 6, "乙方", nullptr);
    worksheet_write_string(ws, r, 7, "2025-01-02", nullptr);
    worksheet_write_string(ws, r, 8, "录入者", nullptr);
    worksheet_write_string(ws, r, 9, "2025-03-04", nullptr);
    worksheet_write_string(ws, r, 10, "备注", nullptr);
  }
  return workbook_close(wb) == LXW_NO_ERROR ? path : "";
}

// Reading the file into memory is part of the timed work and of the child's peak memory.
long long ImportThroughRoute(const std::string& path, int64_t rows) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  std::string bytes;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), f)) > 0;) bytes.append(buffer, n);
  std::fclose(f);
  auto answer = Admin().PostFile("/files/contract/importData", "file", "bench.xlsx", bytes,
                                 std::string(excel::kXlsxContentType));
  // The whole message must match, including the count, so an import that reports any other number
  // of rows counts as failed and its message is printed.
  if (answer.msg() != "导入成功，共 " + std::to_string(rows) + " 条数据") {
    std::fprintf(stderr, "import answered: %s\n", answer.msg().substr(0, 300).c_str());
    return -1;
  }
  return rows;
}

long long Remove(const std::string& prefix) {
  // The dash ends the process number in the prefix: BWE12-% matches BWE12-0 but not BWE123-0, so
  // rows of another run are left alone.
  auto removed =
      dal::GormDb()->Exec("DELETE FROM contract WHERE htbh LIKE ?", dal::MakeArgs(prefix + "-%"));
  return removed.ok() ? static_cast<long long>(removed->rows_affected) : -1;
}

void Print(const char* name, const Outcome& o, int64_t rows) {
  if (!o.ok) {
    std::printf("%-34s FAILED\n", name);
    return;
  }
  // The rate uses the requested rows, so 10000 rows in 2 s print as 5000 rows/s. Peak memory
  // arrives in kilobytes and is divided by 1024.
  std::printf("%-34s %8.3f s  %9.0f rows/s  peak %7.1f MB\n", name, o.seconds, rows / o.seconds,
              o.peak_kb / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t export_rows = argc > 1 ? std::atoll(argv[1]) : 100000;
  const int64_t import_rows = argc > 2 ? std::atoll(argv[2]) : 10000;
  // The process number keeps this run's contracts apart from others in the same table, and the two
  // prefixes keep the exports from picking up imported rows.
  const std::string stamp = std::to_string(getpid());
  const std::string exported = "BWE" + stamp, imported = "BWI" + stamp;
  const std::string dir = upload::SystemTempDir();
  const std::string export_path = dir + "contract-bench-export.xlsx";
  const std::string raw_path = dir + "contract-bench-raw.xlsx";
  const std::string import_path = dir + "contract-bench-import.xlsx";

  std::printf("export %lld contracts, import %lld\n", static_cast<long long>(export_rows),
              static_cast<long long>(import_rows));
  // Does no work, so its peak shows what the open database alone costs and gives the other peaks
  // something to be compared with.
  Outcome baseline = InChild([] { return 0LL; });
  // Seeding must finish before the three export runs, which all read these same rows.
  Outcome seeded = InChild([&] { return Seed(exported, export_rows); });
  Print("seeding (multi-row inserts)", seeded, export_rows);
  Outcome raw = InChild([&] { return ExportRaw(exported, raw_path); });
  Outcome through_exporter = InChild([&] { return ExportThroughExporter(exported, export_path); });
  Outcome route = InChild([&] { return ExportThroughRoute(exported); }, SignIn);
  const bool built = !ImportWorkbook(imported, import_rows, import_path).empty();
  // If the workbook could not be built, the default Outcome has ok false, so the import prints as
  // FAILED and the exit status is 1.
  Outcome import =
      built ? InChild([&] { return ImportThroughRoute(import_path, import_rows); }, SignIn)
            : Outcome{};
  // Runs whether or not the measurements succeeded, and only after the last of them, so the seeded
  // and imported rows are removed in failed runs too.
  InChild([&] { return Remove(exported) + Remove(imported); });

  std::printf("%-34s peak %7.1f MB\n", "child with the database open", baseline.peak_kb / 1024.0);
  Print("raw libxlsxwriter, same reads", raw, export_rows);
  Print("export (columns, slices, exporter)", through_exporter, export_rows);
  Print("POST /files/contract/export", route, export_rows);
  Print("POST /files/contract/importData", import, import_rows);
  if (raw.ok && through_exporter.ok)
    std::printf("export / raw writer time: %.2fx\n", through_exporter.seconds / raw.seconds);
  struct stat st {};
  if (stat(export_path.c_str(), &st) == 0)
    std::printf("workbook size: %.1f MB\n", st.st_size / 1048576.0);
  unlink(export_path.c_str());
  unlink(raw_path.c_str());
  unlink(import_path.c_str());
  return raw.ok && through_exporter.ok && route.ok && import.ok ? 0 : 1;
}
