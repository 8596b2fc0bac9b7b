#pragma once
// The export answer of the record lists: the rows under their record's export headers, sent as
// "<key>_<unix milliseconds>.xlsx".

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/controller/answers.h"
#include "common/excel/excel_exporter.h"
#include "framework/datetime/datetime.h"
#include "framework/http/context.h"
#include "framework/record/record.h"

namespace controller {

// "user" -> "user_1718000000000".
inline std::string ExportFileName(std::string_view key) {
  return std::string(key) + "_" + std::to_string(datetime::Datetime::Now().UnixMilli());
}

// Sends the workbook of the rows, or answers the writer's failure.
template <record::Described Row>
void SendRecordWorkbook(http::Context& ctx, std::string_view key, const std::vector<Row>& rows,
                        excel::ExportOptions options = excel::StandardExportOptions()) {
  excel::ExcelExporter exporter;
  exporter.SetOptions(std::move(options))
      .SetFileName(ExportFileName(key))
      .SetData(rows)
      .SetAutoHeadersFromStruct();
  if (auto written = exporter.ExportAndDownload(ctx); !written.ok()) return Fail(ctx, written);
}

}  // namespace controller
