/*
 * Turns contracts into workbook rows for the list export and supplies the columns, look and sample
 * rows of the import template. Columns chosen and ordered by ContractExportColumns go to
 * PrepareContractExport, which sets up the exporter. That has to happen before WriteContractRows,
 * which begins the sheet and then streams stored contracts into it.
 */
#include "app/service/files/contract_workbook.h"

#include <algorithm>
#include <string>

#include "app/model/files/fieldshow_set.h"
#include "framework/datetime/datetime.h"

namespace service {
namespace {

// Rows read per statement by an unpaged export.
constexpr int64_t kExportSlice = 2000;

// Dereferences the parse result unchecked, so it is for literals known to be valid decimals.
decimal::Decimal Amount(const char* text) { return *decimal::Decimal::Parse(text); }

}  // namespace

std::vector<dto::FieldShowStruct> ContractExportColumns(std::vector<dto::FieldShowStruct> rows,
                                                        bool is_template) {
  std::erase_if(rows, [&](const dto::FieldShowStruct& row) {
    if (is_template) return row.field_name == "htxgrq" || row.field_name == "xgr";
    return !row.is_show;
  });
  // Stable, so columns sharing an index_id keep their incoming order: places 3, 1, 3 come out as
  // the 1, then the two 3s as they arrived.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.index_id < b.index_id; });
  return rows;
}

double ContractColumnWidth(std::string_view field_name) {
  struct Width {
    std::string_view field;
    double width;
  };
  static constexpr Width kWidths[] = {
      {"htbh", 20}, {"htfl", 20},   {"htmc", 25}, {"ssxm", 25},    {"zrbm", 25},   {"htjf", 25},
      {"htyf", 25}, {"swhtwz", 25}, {"htbd", 30}, {"remarks", 30}, {"htzynr", 40}, {"htycqk", 40},
  };
  for (const auto& w : kWidths)
    if (w.field == field_name) return w.width;
  return 15;
}

excel::ExportOptions ContractExportOptions(bool is_template) {
  excel::ExportOptions options = excel::StandardExportOptions();
  if (is_template) {
    // Listed by field name rather than title, so the choice does not depend on how a column is
    // titled.
    options.red_font_fields = {"htbh", "htmc", "sfklx",  "htje", "htzt",
                               "htjf", "htyf", "htlrrq", "lrr"};
  }
  return options;
}

std::vector<model::Contract> CreateContractTemplateData() {
  using datetime::Date;
  // Sized once and not grown afterwards, because growth could invalidate the references first and
  // second.
  std::vector<model::Contract> rows(2);
  model::Contract& first = rows[0];
  first.htbh = "HT-0001";
  first.htmc = "示例合同一";
  first.htfl = "采购合同";
  first.sfklx = "付款";
  first.htje = Amount("100000");
  first.money_type = "人民币";
  first.jsfs = "支票";
  first.htqdrq = Date::FromLocal(2025, 1, 1);
  first.htzt = "履行中";
  first.ssxm = "示例项目";
  first.htxs = "书面合同";
  first.htzxfs = "分期执行";
  first.zrbm = "采购部";
  first.zrr = "张三";
  first.htbd = "采购设备";
  first.start_date = Date::FromLocal(2025, 1, 1);
  first.end_date = Date::FromLocal(2025, 12, 31);
  first.htjf = "甲方公司";
  first.htjf_fzr = "李四";
  first.htyf = "乙方公司";
  first.htyf_fzr = "王五";
  first.htzynr = "合同主要内容描述";
  first.htycqk = "无";
  first.swhtwz = "档案室";
  first.htsfgd = true;
  first.ywy = "赵六";
  first.htlrrq = Date::FromLocal(2025, 1, 1);
  first.lrr = "管理员";
  first.remarks = "备注信息";

  // Fills every red-titled field, plus htqdrq and htsfgd, and leaves the rest at their defaults.
  model::Contract& second = rows[1];
  second.htbh = "HT-0002";
  second.htmc = "示例合同二";
  second.sfklx = "收款";
  second.htje = Amount("50000");
  second.htqdrq = Date::FromLocal(2025, 6, 1);
  second.htzt = "执行中";
  second.htjf = "示例甲方";
  second.htyf = "示例乙方";
  second.htsfgd = false;
  second.htlrrq = Date::FromLocal(2025, 6, 1);
  second.lrr = "录入员";
  return rows;
}

void PrepareContractExport(excel::ExcelExporter& exporter,
                           const std::vector<dto::FieldShowStruct>& columns, bool is_template) {
  std::vector<excel::Column> sheet_columns;
  sheet_columns.reserve(columns.size());
  for (const auto& column : columns)
    sheet_columns.push_back(
        {column.field_name, column.f_name, ContractColumnWidth(column.field_name)});
  exporter.SetOptions(ContractExportOptions(is_template))
      .SetFileName("contract_" + std::to_string(datetime::Datetime::Now().UnixMilli()))
      .SetColumns(sheet_columns);
}

// An error can come after some rows have been added, so a failed status means the workbook is
// incomplete.
common::Status WriteContractRows(excel::ExcelExporter& exporter, const ContractService& contracts,
                                 const dto::ContractListRequest& request) {
  RETURN_IF_ERROR(exporter.Begin());
  if (request.selections.empty()) {
    auto page = contracts.GetContractList(true, request);
    if (!page.ok()) return std::move(page).TakeError();
    for (const auto& contract : page->rows) RETURN_IF_ERROR(exporter.AddFormattedRow(contract));
    return common::Ok();
  }
  // Keyset slices by id give the rows of one unpaged read, in the same order.
  int64_t after = 0;
  // Each pass rebuilds the filtered query and adds the id bound. With 4500 matches the slices hold
  // 2000, 2000 and 500 rows, and the short one ends the loop; with 4000 a third, empty slice ends
  // it.
  while (true) {
    auto query = contracts.BuildContractQuery(request);
    query.Where("id > ?", dal::MakeArgs(after)).Order("id ASC").Limit(kExportSlice);
    auto rows = query.Find();
    if (!rows.ok()) return std::move(rows).TakeError();
    for (const auto& contract : *rows) RETURN_IF_ERROR(exporter.AddFormattedRow(contract));
    // Returning on a short slice also ensures that back() below is not called on an empty result.
    if (static_cast<int64_t>(rows->size()) < kExportSlice) return common::Ok();
    // The greatest id so far, thanks to the ascending order; another order could skip or repeat
    // rows.
    after = rows->back().id;
  }
}

}  // namespace service
