// Export of a large list through ExcelExporter, against raw libxlsxwriter writing the same cells
// (the floor), and the workbook reader reading the result back. Each run happens in a child
// process so that its peak memory is its own.
//
//   excel_bench [rows]        (default 100000 rows of 20 columns; best of three runs each)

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

#include "../common/child_run.h"
#include "../common/raw_sheet.h"
#include "common/excel/excel_exporter.h"
#include "common/excel/workbook_reader.h"
#include "common/upload/temp_file.h"

namespace {

// Passes the same generated records to two writers, then reads one result back with two readers.
// Fill derives a record from its index alone, so RawWriter and Exporter get identical values
// without a shared data set, and each keeps one record at a time on its side. The order in main
// matters: Reader and StreamingReader open the workbook that Exporter left on disk, and the files
// are removed last. The measured functions return a row count, or -1 on failure, which main prints
// beside time and peak memory.
constexpr int kColumns = 20;

// One exported record: ten numbers and ten texts, as a wide list export has.
struct BenchRow {
  int64_t id = 0;
  int64_t n1 = 0, n2 = 0, n3 = 0, n4 = 0;
  double d1 = 0, d2 = 0, d3 = 0, d4 = 0, d5 = 0;
  std::string s1, s2, s3, s4, s5, s6, s7, s8, s9, s10;
  // Each .member repeats a field's name as text, so a renamed field has to be changed here and in
  // the BOOST_DESCRIBE_STRUCT list below as well.
  static constexpr record::FieldTag kFieldTags[] = {
      {.member = "id", .header = "编号", .width = 10},
      {.member = "n1", .header = "数量一"},
      {.member = "n2", .header = "数量二"},
      {.member = "n3", .header = "数量三"},
      {.member = "n4", .header = "数量四"},
      {.member = "d1", .header = "金额一"},
      {.member = "d2", .header = "金额二"},
      {.member = "d3", .header = "金额三"},
      {.member = "d4", .header = "金额四"},
      {.member = "d5", .header = "金额五"},
      {.member = "s1", .header = "合同编号", .width = 20},
      {.member = "s2", .header = "合同名称", .width = 25},
      {.member = "s3", .header = "甲方", .width = 25},
      {.member = "s4", .header = "乙方", .width = 25},
      {.member = "s5", .header = "项目"},
      {.member = "s6", .header = "部门"},
      {.member = "s7", .header = "负责人"},
      {.member = "s8", .header = "状态"},
      {.member = "s9", .header = "日期"},
      {.member = "s10", .header = "备注", .width = 30},
  };
};
// C++17 and C++20 cannot list a struct's fields by themselves; this list makes them visible to
// templates. The empty parentheses mean no base classes.
BOOST_DESCRIBE_STRUCT(BenchRow, (),
                      (id, n1, n2, n3, n4, d1, d2, d3, d4, d5, s1, s2, s3, s4, s5, s6, s7, s8, s9,
                       s10))

void Fill(BenchRow& r, int64_t i) {
  r.id = i + 1;
  r.n1 = i * 3;
  r.n2 = i % 97;
  r.n3 = 1000000 + i;
  r.n4 = -i;
  r.d1 = i * 1.25;
  // Dividing by 7.0 gives values without a short decimal form, such as 0.142857... for i = 1, so
  // number formatting has long digits to write too.
  r.d2 = i / 7.0;
  r.d3 = 100000.5 + i;
  r.d4 = 0.01 * (i % 1000);
  r.d5 = 3.14159 * (i % 13);
  r.s1 = "HT-" + std::to_string(100000 + i);
  r.s2 = "采购合同第" + std::to_string(i) + "号";
  r.s3 = "甲方公司" + std::to_string(i % 500);
  r.s4 = "乙方有限公司" + std::to_string(i % 300);
  r.s5 = "示例项目";
  r.s6 = "采购部";
  r.s7 = "张三";
  r.s8 = i % 2 ? "履行中" : "已完成";
  // The day runs from 10 to 29 (i = 19 gives 29, i = 20 gives 10 again), so it has two digits and
  // exists in January.
  r.s9 = "2025-01-" + std::to_string(10 + i % 20);
  // Assigned even when empty, because callers reuse one BenchRow: i = 5 sets a remark and i = 6
  // must clear it again.
  r.s10 = i % 5 ? "" : "备注信息 " + std::to_string(i);
}

using bench::InChild;
using bench::Outcome;

long long RawWriter(int64_t rows, const std::string& path) {
  bench::RawSheet raw = bench::OpenRawSheet(path, /*centred=*/false);
  lxw_workbook* wb = raw.workbook;
  lxw_worksheet* ws = raw.sheet;
  lxw_format* header = raw.header;
  lxw_format* odd = raw.odd;
  lxw_format* even = raw.even;
  for (lxw_col_t c = 0; c < kColumns; ++c) {
    worksheet_set_column(ws, c, c, 15, nullptr);
    worksheet_write_string(ws, 0, c, "表头", header);
  }
  BenchRow r;
  for (int64_t i = 0; i < rows; ++i) {
    Fill(r, i);
    // Sheet row 0 holds the header, so record 0 goes to row 1.
    lxw_row_t row = static_cast<lxw_row_t>(i + 1);
    lxw_format* f = i % 2 ? even : odd;
    worksheet_set_row(ws, row, 18, nullptr);
    // The integers are cast because braces do not allow a narrowing conversion from int64_t to
    // double.
    double numbers[] = {static_cast<double>(r.id),
                        static_cast<double>(r.n1),
                        static_cast<double>(r.n2),
                        static_cast<double>(r.n3),
                        static_cast<double>(r.n4),
                        r.d1,
                        r.d2,
                        r.d3,
                        r.d4,
                        r.d5};
    // Numbers fill columns 0 to 9 and texts 10 to 19; together they must match kColumns, which the
    // header loop uses.
    for (int c = 0; c < 10; ++c) worksheet_write_number(ws, row, c, numbers[c], f);
    const std::string* texts[] = {&r.s1, &r.s2, &r.s3, &r.s4, &r.s5,
                                  &r.s6, &r.s7, &r.s8, &r.s9, &r.s10};
    for (int c = 0; c < 10; ++c) {
      // A blank cell carries just the format, so an empty remark keeps the same styling as its
      // neighbours.
      if (texts[c]->empty())
        worksheet_write_blank(ws, row, 10 + c, f);
      else
        worksheet_write_string(ws, row, 10 + c, texts[c]->c_str(), f);
    }
  }
  // workbook_close writes the file and frees the workbook, so the sheet and format pointers are
  // dead afterwards. Its time belongs to the measured run.
  return workbook_close(wb) == LXW_NO_ERROR ? rows : -1;
}

// Sets options and headers first, then calls Begin, adds the rows one by one and finishes with
// ExportToFile. The count returned is the exporter's own, not the requested number.
long long Exporter(int64_t rows, const std::string& path) {
  excel::ExcelExporter exporter;
  exporter.SetOptions(excel::StandardExportOptions()).SetFileName("bench");
  exporter.SetAutoHeadersFromStruct<BenchRow>();
  if (!exporter.Begin().ok()) return -1;
  BenchRow r;
  for (int64_t i = 0; i < rows; ++i) {
    Fill(r, i);
    if (!exporter.AddRow(r).ok()) return -1;
  }
  auto st = exporter.ExportToFile(path);
  if (!st.ok()) {
    std::fprintf(stderr, "export failed: %s\n", st.error().c_str());
    return -1;
  }
  return exporter.rows_written();
}

// Takes the whole sheet as one result, so the peak memory includes all its rows at once.
long long Reader(const std::string& path) {
  auto book = excel::Workbook::Open(path);
  if (!book.ok()) return -1;
  auto rows = book->ReadRows(0);
  if (!rows.ok()) {
    std::fprintf(stderr, "read failed: %s\n", rows.error().c_str());
    return -1;
  }
  return static_cast<long long>(rows->size()) - 1;  // without the header row
}

// Reads the same sheet as Reader, but through a callback that counts rows and keeps none of them.
// The header row is subtracted at the end.
long long StreamingReader(const std::string& path) {
  auto book = excel::Workbook::Open(path);
  if (!book.ok()) return -1;
  long long n = 0;
  auto st = book->ForEachRow(0, [&](int64_t, excel::Row&) {
    ++n;
    return common::Ok();
  });
  return st.ok() ? n - 1 : -1;
}

// The speed is worked out from the requested rows, while the number in brackets is what the
// measured function returned, so a difference between them shows up.
void Print(const char* name, const Outcome& o, int64_t rows) {
  if (!o.ok) {
    std::printf("%-28s FAILED\n", name);
    return;
  }
  std::printf("%-28s %8.3f s  %9.0f rows/s  peak %7.1f MB  (%lld rows)\n", name, o.seconds,
              rows / o.seconds, o.peak_kb / 1024.0, o.count);
}

}  // namespace

int main(int argc, char** argv) {
  int64_t rows = argc > 1 ? std::atoll(argv[1]) : 100000;
  std::string dir = upload::SystemTempDir();
  std::string raw_path = dir + "excel-bench-raw.xlsx";
  std::string export_path = dir + "excel-bench-export.xlsx";
  std::printf("%lld rows x %d columns\n", static_cast<long long>(rows), kColumns);

  // A child that does no work shows how much memory the other peaks contain before their own work
  // starts.
  Outcome baseline = InChild([] { return 0LL; }, 1);
  Outcome raw = InChild([&] { return RawWriter(rows, raw_path); });
  Outcome exported = InChild([&] { return Exporter(rows, export_path); });
  Outcome read = InChild([&] { return Reader(export_path); });
  Outcome streamed = InChild([&] { return StreamingReader(export_path); });

  std::printf("%-28s peak %7.1f MB\n", "empty child (baseline)", baseline.peak_kb / 1024.0);
  Print("raw libxlsxwriter", raw, rows);
  Print("ExcelExporter", exported, rows);
  Print("Workbook::ReadRows", read, rows);
  Print("Workbook::ForEachRow", streamed, rows);
  // For example, 3.0 s against 2.0 s prints 1.50x. The targets are printed for the reader and do
  // not affect the exit status.
  if (raw.ok && exported.ok)
    std::printf("exporter / raw writer time: %.2fx (target <= 1.5x)\n",
                exported.seconds / raw.seconds);
  if (read.ok) std::printf("reader: %.0f rows/s (target > 100000)\n", rows / read.seconds);
  struct stat st {};
  if (stat(export_path.c_str(), &st) == 0)
    std::printf("workbook size: %.1f MB\n", st.st_size / 1048576.0);
  // Removed only after the size has been read above. A file that was not created makes unlink
  // fail, which does no harm here.
  unlink(raw_path.c_str());
  unlink(export_path.c_str());
  return raw.ok && exported.ok && read.ok ? 0 : 1;
}
