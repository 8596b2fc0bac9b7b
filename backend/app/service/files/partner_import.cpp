/*
 * Reads a partner workbook in two stages: the header row is mapped to unit fields once, then each
 * data row is checked and, if it passes, turned into a unit. Storing starts only when no row has
 * failed. The row checks get the lookup of stored numbers as a function and keep no state between
 * calls, so the import can run them a second time on the same rows when storing meets a duplicate
 * key. One column list drives both the export order and the recognition of headers.
 */
#include "app/service/files/partner_import.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "app/service/common/import_messages.h"
#include "app/service/common/workbook_import.h"
#include "app/service/files/contract_service.h"
#include "common/utils/string_utils.h"

namespace service {
namespace {

// Both titles must equal the f_name of dwbh and dwmc in the column list. If they differed, a row's
// number would pass the checks from one column while its field was filled from another or not at
// all.
constexpr std::string_view kNumberHeader = "单位编号";
constexpr std::string_view kNameHeader = "单位名称";

// A column of -1 has to be caught before the cast, which would turn it into a huge index.
std::string Trimmed(const excel::Row& row, int column) {
  if (column < 0) return "";
  return std::string(excel::TrimCell(excel::CellAt(row, static_cast<size_t>(column))));
}

// The unit of one valid row: each mapped column's trimmed cell in its field, the rest empty.
dto::SavePartnerManagement PartnerFromRow(const excel::Row& row,
                                          const PartnerImportColumns& columns) {
  // When two columns share a header, the later cell overwrites the earlier one. This agrees with
  // the last column counting for number and name, so the number checked is the number stored.
  std::map<std::string, std::string> values;
  for (size_t c = 0; c < columns.fields.size(); ++c)
    if (!columns.fields[c].empty())
      values[columns.fields[c]] = std::string(excel::TrimCell(excel::CellAt(row, c)));
  dto::SavePartnerManagement partner;
  // The field names are the unit's form keys, so the form reader fills the texts (reading a
  // text cannot fail); the id has no column and stays 0.
  static_cast<void>(record::FromForm(
      [&](const std::string& key) -> std::optional<std::string> {
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return it->second;
      },
      partner));
  partner.id = 0;
  return partner;
}

}  // namespace

// field_name has to be a form key of the unit, because PartnerFromRow hands it to the form reader;
// a wrong key would leave the field empty without an error.
const std::vector<defaultPartnerFieldShow> defaultPartnerFieldShows = {
    {"dwbh", "单位编号", true, 1},
    {"dwmc", "单位名称", true, 2},
    {"pyjm", "拼音简码", true, 3},
    {"flmc", "单位分类", true, 4},
    {"lxr", "联系人", true, 5},
    {"lxdh", "联系电话", true, 6},
    {"mobile", "手机号码", true, 7},
    {"lxcz", "传真号码", true, 8},
    {"lxdz", "联系地址", true, 9},
    {"email", "电子邮件", true, 10},
    {"yhzh", "银行账号", true, 11},
    {"gsfr", "法人代表", true, 12},
    {"shuihao", "统一社会信用代码", true, 13},
    {"remarks", "备注", true, 14},
};

std::vector<defaultPartnerFieldShow> getPartnerExportFields(bool is_template) {
  std::vector<defaultPartnerFieldShow> fields;
  for (const auto& field : defaultPartnerFieldShows)
    if (is_template || field.is_show) fields.push_back(field);
  // Stable, so that columns with equal index_id keep their order in the list.
  std::stable_sort(fields.begin(), fields.end(),
                   [](const auto& a, const auto& b) { return a.index_id < b.index_id; });
  return fields;
}

std::vector<dto::SavePartnerManagement> PartnerTemplateRows() {
  // The first unit fills all fourteen columns; the second fills just the two that the import
  // demands, number and name.
  std::vector<dto::SavePartnerManagement> rows(2);
  rows[0].dwbh = "0001";
  rows[0].dwmc = "示例供应商公司";
  rows[0].pyjm = "slgys";
  rows[0].flmc = "供货商";
  rows[0].lxr = "张三";
  rows[0].lxdh = "010-12345678";
  rows[0].mobile = "13800138000";
  rows[0].lxcz = "010-87654321";
  rows[0].lxdz = "北京市朝阳区示例路1号";
  rows[0].email = "sample@example.com";
  rows[0].yhzh = "6222021234567890123";
  rows[0].gsfr = "李四";
  rows[0].shuihao = "91110000123456789X";
  rows[0].remarks = "这是一个测试数据";
  rows[1].dwbh = "0002";
  rows[1].dwmc = "示例客户公司";
  return rows;
}

PartnerImportColumns FindPartnerImportColumns(const excel::Row& header) {
  std::map<std::string, std::string, std::less<>> field_by_header;
  // Only shown columns are recognised: a field switched to is_show = false would still appear in
  // the template, but its cells would be ignored on import.
  for (const auto& field : getPartnerExportFields(false))
    field_by_header.emplace(field.f_name, field.field_name);

  PartnerImportColumns columns;
  // One entry per header cell, so that a field and its cell share the same index; unknown titles
  // keep an empty entry.
  columns.fields.resize(header.size());
  for (size_t c = 0; c < header.size(); ++c) {
    const std::string_view title = excel::TrimCell(header[c]);
    if (title == kNumberHeader) columns.number = static_cast<int>(c);
    if (title == kNameHeader) columns.name = static_cast<int>(c);
    if (auto it = field_by_header.find(title); it != field_by_header.end())
      columns.fields[c] = it->second;
  }
  return columns;
}

PartnerImportCheck CheckPartnerImportRows(
    const excel::Rows& rows, const PartnerImportColumns& columns,
    const std::function<bool(const std::string&)>& number_stored) {
  PartnerImportCheck check;
  std::map<std::string, int64_t> first_row_of_number;
  for (size_t i = 1; i < rows.size(); ++i) {
    const excel::Row& row = rows[i];
    if (excel::IsBlankRow(row)) continue;
    // The row number as the sheet shows it: rows[4] is row 5. Skipped blank rows still count, so
    // the messages point at the right row.
    const int64_t r = static_cast<int64_t>(i) + 1;
    const std::string number = Trimmed(row, columns.number);
    const std::string name = Trimmed(row, columns.name);
    // Each row gives at most one message, from the first check that it fails.
    if (number.empty()) {
      check.errors.push_back(ImportRowMessage(r, "单位编号为空！"));
      continue;
    }
    // Escaped for the messages only; comparing and storing use the number as typed.
    const std::string shown = utils::HtmlEscape(number);
    if (auto earlier = first_row_of_number.find(number); earlier != first_row_of_number.end()) {
      check.errors.push_back(ImportRowMessage(
          r, "单位编号 " + shown + " 与第 " + std::to_string(earlier->second) + " 行重复！"));
      continue;
    }
    // A stored number is not noted as seen, so if rows 2 and 3 both carry it, both report it as
    // stored. If it is new, row 3 is reported as repeating row 2.
    if (number_stored(number)) {
      check.errors.push_back(ImportRowMessage(r, "单位编号 " + shown + " 已存在，不能重复导入！"));
      continue;
    }
    // Noted before the name check: a later row with this number is its duplicate either way.
    first_row_of_number.emplace(number, r);
    if (name.empty()) {
      check.errors.push_back(ImportRowMessage(r, "单位名称为空！"));
      continue;
    }
    check.partners.push_back(PartnerFromRow(row, columns));
  }
  return check;
}

common::Result<int64_t> ImportPartnersFromWorkbook(PartnerManagementService& partners,
                                                   const std::string& path) {
  auto rows = ReadImportRows(path);
  if (!rows.ok()) return std::move(rows).TakeError();

  // front() needs at least one row, so a successful read has to include the header.
  const PartnerImportColumns columns = FindPartnerImportColumns(rows->front());
  if (columns.number < 0) return common::MakeError("Excel表头中未找到“单位编号”这一列！");
  if (columns.name < 0) return common::MakeError("Excel表头中未找到“单位名称”这一列！");

  const auto number_stored = [&](const std::string& number) {
    return partners.GetPartnerByDwbhExists(number);
  };
  PartnerImportCheck check = CheckPartnerImportRows(*rows, columns, number_stored);
  if (!check.errors.empty()) return common::MakeError(ImportFailureMessage(check.errors));
  // Reached when there is nothing but the header and blank rows, since a failing row would have
  // ended the import above.
  if (check.partners.empty()) return common::MakeError("没有有效数据需要导入！");

  auto stored = partners.BatchCreatePartner(check.partners);
  if (!stored.ok() && stored.kind() == common::ErrorKind::kDuplicateKey) {
    // Another writer stored one of the numbers after the check; checked again, the rows name it.
    PartnerImportCheck again = CheckPartnerImportRows(*rows, columns, number_stored);
    if (!again.errors.empty()) return common::MakeError(ImportFailureMessage(again.errors));
  }
  // Also the answer to a duplicate key when the second check finds no row to blame.
  if (!stored.ok()) return common::MakeError("导入失败：" + utils::HtmlEscape(stored.error()));
  return *stored;
}

}  // namespace service
