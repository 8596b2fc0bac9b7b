/*
 * Turns field values into workbook cells and sends the finished workbook. The export template
 * first converts every row with ReportCell and then hands all rows over at once, in the order of
 * the workbook's columns.
 */
#include "app/controller/chart/report_answers.h"

#include <span>

#include "app/controller/workbook_answer.h"

namespace controller {

excel::CellValue ReportCell(const std::optional<utils::ExportValue>& value) {
  if (value) {
    // Decimals are caught before the general formatter so that 1200.5 keeps its two places as
    // "1200.50". An absent value skips this test and goes to the formatter.
    if (const auto* amount = std::get_if<decimal::Decimal>(&*value)) return amount->StringFixed(2);
  }
  return excel::ToCell(utils::FormatExportValue(value));
}

void SendReportWorkbook(http::Context& ctx, const ReportWorkbook& workbook,
                        const std::vector<std::vector<excel::CellValue>>& rows) {
  excel::ExcelExporter exporter;
  exporter.SetFileName(ExportFileName(workbook.report_key))
      .SetOptions(excel::StandardExportOptions())
      .SetColumns(workbook.columns);
  for (const auto& row : rows) {
    // The first refused row ends the export before the download starts, so no partial workbook is
    // sent.
    if (auto added = exporter.AddRow(std::span<const excel::CellValue>(row)); !added.ok())
      return Fail(ctx, added);
  }
  if (auto written = exporter.ExportAndDownload(ctx); !written.ok()) return Fail(ctx, written);
}

}  // namespace controller
