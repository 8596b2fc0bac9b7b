#pragma once
// The one XLSX writer behind every export endpoint: one sheet, a styled header row, one styled
// row per record, column widths, and the download headers. Rows are streamed into the workbook
// (constant memory: a row is on disk once the next one starts), so callers may feed them page by
// page from the database.
//
// Descriptor export (columns from the record's export tags):
//   excel::ExcelExporter exporter;
//   exporter.SetOptions(excel::StandardExportOptions())
//       .SetFileName("role_" + std::to_string(now_ms))
//       .SetData(rows)                 // std::vector<RoleExportResponse>, kept by reference
//       .SetAutoHeadersFromStruct();
//   if (auto st = exporter.ExportAndDownload(ctx); !st.ok()) Fail(st.error());
//
// Explicit columns, streamed page by page (AddFormattedRow does FindFieldValue and
// FormatExportValue; map rows go through AddRow):
//   exporter.SetOptions(options).SetFileName(...).SetHeadersAndFields(titles, keys);
//   RETURN_IF_ERROR(exporter.Begin());   // a streamed export without rows is still an export
//   for (each page) for (const auto& r : page) RETURN_IF_ERROR(exporter.AddFormattedRow(r));
//   exporter.ExportAndDownload(ctx);
//
// The workbook lives in a uniquely named temp file that is gone on every path: unlinked once it
// is opened for sending, removed by the destructor otherwise.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/excel/cell_value.h"
#include "common/utils/export_value.h"
#include "framework/record/record.h"
#include "platform/result.h"

namespace http {
class Context;
}

namespace excel {

inline constexpr std::string_view kXlsxContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// The look of an exported workbook. Heights and font sizes in points, widths in character
// units, colours "#RRGGBB", alignments "left", "center", "right", "top", "bottom", ...
// The defaults are those of a new exporter; every export endpoint uses StandardExportOptions.
struct ExportOptions {
  double header_row_height = 25;
  double data_row_height = 20;
  double header_font_size = 12;
  double data_font_size = 10;
  std::string header_bg_color = "#366092";
  std::string header_font_color = "#FFFFFF";
  std::string data_bg_color_even = "#F2F2F2";
  std::string data_bg_color_odd = "#FFFFFF";
  std::vector<double> column_widths;  // by position; used when the exporter has no widths
  double default_column_width = 15;
  bool enable_stripe = false;
  std::string header_align_h;                // empty: "center"
  std::string header_align_v;                // empty: "center"
  std::string data_align_h;                  // empty: "left"
  std::string data_align_v;                  // empty: "center"
  std::vector<std::string> red_font_fields;  // field names whose header cell is red
  std::vector<std::string> exclude_fields;   // left out by SetAutoHeadersFromStruct
};

// The options every export endpoint uses: heights 20/18, fonts 12/12, header "#E7E7ED" with
// black text, striped "#FFFFFF"/"#F2F2F2" data rows, data centred both ways, default width 15.
ExportOptions StandardExportOptions();

// One explicit column: the map key or field name, the title, the width (0: default width).
struct Column {
  std::string key;
  std::string header;
  double width = 0;
};

// The value of `key` in a descriptor "name=角色名称,width=15" (items split at ";" when the text
// holds one, else at ","; keys and values trimmed); empty when absent.
std::string ParseExportTag(std::string_view tag, std::string_view key);

// Explicit-column rows: one value per field name; a missing key is an empty cell.
using MapRow = std::map<std::string, CellValue>;

class ExcelExporter {
 public:
  // NewExcelExporter: an empty exporter with the options of a new exporter.
  ExcelExporter();
  ExcelExporter(const ExcelExporter&) = delete;
  ExcelExporter& operator=(const ExcelExporter&) = delete;
  ~ExcelExporter();

  // The download name without ".xlsx", e.g. "user_1718000000000".
  ExcelExporter& SetFileName(std::string name);
  ExcelExporter& SetOptions(ExportOptions options);
  // Titles and keys of an explicit-column export; widths come from the options.
  ExcelExporter& SetHeadersAndFields(std::vector<std::string> headers,
                                     std::vector<std::string> field_names);
  // Titles, keys and the exporter's own widths at once.
  ExcelExporter& SetColumns(const std::vector<Column>& columns);

  // Rows written when the export runs; the vector is kept by reference and must outlive it.
  template <class Row>
  ExcelExporter& SetData(const std::vector<Row>& rows);

  // Headers, field names and widths from the export tags of the row record given to SetData:
  // every field with a header, in declared order, except the options' exclude_fields; a width
  // of 0 gives the options' default width. Without described rows nothing changes.
  ExcelExporter& SetAutoHeadersFromStruct();
  template <record::Described T>
  ExcelExporter& SetAutoHeadersFromStruct();

  const std::string& file_name() const { return file_name_; }
  const std::vector<std::string>& headers() const { return headers_; }
  const std::vector<std::string>& field_names() const { return field_names_; }
  const std::vector<double>& column_widths() const { return column_widths_; }
  const ExportOptions& options() const { return options_; }

  // Streaming. Begin opens the workbook and writes the header row (AddRow calls it when
  // needed); each AddRow writes the next data row. Fails with "表头或字段名不能为空" without
  // headers or field names, or with the writer's message.
  common::Status Begin();
  // Cells in column order; missing trailing cells are empty.
  common::Status AddRow(std::span<const CellValue> cells);
  // A map row: the value under each field name.
  template <class Map>
  requires requires(const Map& m) { m.find(std::string()) != m.end(); }
  common::Status AddRow(const Map& row);
  // A record row: the field whose member name is the field name (embedded records' fields
  // included); other names give empty cells.
  template <record::Described T>
  common::Status AddRow(const T& row);

  // An explicit-column row taken from a record: each field name is looked up with
  // utils::FindFieldValue (exact name, camel case, embedded records) and the value formatted
  // with utils::FormatExportValue; no such field gives an empty cell.
  template <record::Described T>
  common::Status AddFormattedRow(const T& row);

  // Finishes the workbook and returns its bytes.
  common::Result<std::string> ExportToBytes();
  // Finishes the workbook and moves it to path (replacing a file there).
  common::Status ExportToFile(const std::string& path);
  // Finishes the workbook and answers with it as an attachment named file_name + ".xlsx".
  // Nothing is written to the answer on failure.
  common::Status ExportAndDownload(http::Context& ctx);

  int64_t rows_written() const { return rows_written_; }

 private:
  struct Writer;

  // Writes the rows given to SetData, then closes the workbook; the temp file holds it after.
  common::Status Finish();
  // The finished workbook's bytes; the temp file is removed.
  common::Result<std::string> ReadFinished();
  void ApplyAutoHeaders(const std::vector<record::FieldMeta>& fields);
  template <record::Described T>
  const std::vector<std::vector<size_t>>& FieldColumns();

  std::string file_name_;
  std::vector<std::string> headers_;
  std::vector<std::string> field_names_;
  std::vector<double> column_widths_;
  ExportOptions options_;

  std::function<common::Status(ExcelExporter&)> data_;  // writes the SetData rows
  std::function<const std::vector<record::FieldMeta>*()> data_fields_;
  bool has_data_ = false;

  // Per record type: for each of its fields, the columns it fills.
  const void* field_columns_type_ = nullptr;
  std::vector<std::vector<size_t>> field_columns_;
  std::vector<CellValue> scratch_;

  std::unique_ptr<Writer> writer_;
  int64_t rows_written_ = 0;
};

// ---- implementation of the templates ----

template <class Row>
ExcelExporter& ExcelExporter::SetData(const std::vector<Row>& rows) {
  has_data_ = true;
  const std::vector<Row>* data = &rows;
  data_ = [data](ExcelExporter& self) -> common::Status {
    for (const Row& row : *data) RETURN_IF_ERROR(self.AddRow(row));
    return common::Ok();
  };
  if constexpr (record::Described<Row>) {
    data_fields_ = [] { return &record::Fields<Row>(); };
  } else {
    data_fields_ = nullptr;
  }
  return *this;
}

template <record::Described T>
ExcelExporter& ExcelExporter::SetAutoHeadersFromStruct() {
  ApplyAutoHeaders(record::Fields<T>());
  return *this;
}

template <class Map>
requires requires(const Map& m) { m.find(std::string()) != m.end(); }
common::Status ExcelExporter::AddRow(const Map& row) {
  scratch_.assign(field_names_.size(), std::monostate{});
  for (size_t j = 0; j < field_names_.size(); ++j) {
    auto it = row.find(field_names_[j]);
    if (it != row.end()) scratch_[j] = ToCell(it->second);
  }
  return AddRow(std::span<const CellValue>(scratch_));
}

template <record::Described T>
const std::vector<std::vector<size_t>>& ExcelExporter::FieldColumns() {
  const auto& fields = record::Fields<T>();
  if (field_columns_type_ != &fields) {
    field_columns_.assign(fields.size(), {});
    for (size_t i = 0; i < fields.size(); ++i)
      for (size_t j = 0; j < field_names_.size(); ++j)
        if (field_names_[j] == fields[i].member) field_columns_[i].push_back(j);
    field_columns_type_ = &fields;
  }
  return field_columns_;
}

template <record::Described T>
common::Status ExcelExporter::AddRow(const T& row) {
  const auto& columns = FieldColumns<T>();
  scratch_.assign(field_names_.size(), std::monostate{});
  size_t i = 0;
  record::ForEachField(row, [&](const record::FieldMeta&, const auto& member) {
    for (size_t j : columns[i]) scratch_[j] = ToCell(member);
    ++i;
  });
  return AddRow(std::span<const CellValue>(scratch_));
}

template <record::Described T>
common::Status ExcelExporter::AddFormattedRow(const T& row) {
  scratch_.assign(field_names_.size(), std::monostate{});
  for (size_t j = 0; j < field_names_.size(); ++j) {
    std::optional<utils::ExportValue> value = utils::FindFieldValue(row, field_names_[j]);
    if (value) scratch_[j] = ToCell(utils::FormatExportValue(*value));
  }
  return AddRow(std::span<const CellValue>(scratch_));
}

}  // namespace excel
