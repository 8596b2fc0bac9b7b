#pragma once
// The partner workbook: its fixed fourteen columns, shared by the export, the import template
// and the import, and the import itself. The import is all or nothing: one bad row stores none.
//
//   auto stored = upload::StoreFormFileWithClientExtension(ctx, "file");
//   auto count = service::ImportPartnersFromWorkbook(partners, stored->path());
//   // count.error() is the whole answer message, HTML-escaped where it quotes cells or errors

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/dto/files/partner_management_request.h"
#include "app/service/files/partner_management_service.h"
#include "common/excel/workbook_reader.h"
#include "platform/result.h"

namespace service {

// One workbook column: the unit's field (its JSON key), the header, whether a data export
// shows it, and its place.
struct defaultPartnerFieldShow {
  std::string field_name;
  std::string f_name;
  bool is_show = true;
  int index_id = 0;
};

// The fixed column list; never changed at run time.
extern const std::vector<defaultPartnerFieldShow> defaultPartnerFieldShows;

// A copy of the column list by index_id: every column for a template, else the shown ones.
std::vector<defaultPartnerFieldShow> getPartnerExportFields(bool is_template);

// The two sample units of the import template.
std::vector<dto::SavePartnerManagement> PartnerTemplateRows();

// What the row checks found: the units to store in sheet order, and one message per failing
// row in the order found, cell texts escaped.
struct PartnerImportCheck {
  std::vector<dto::SavePartnerManagement> partners;
  std::vector<std::string> errors;
};

// Where the header row puts things (columns from 0; -1: not present). When a header stands in
// several columns, the last one counts for the number and the name.
struct PartnerImportColumns {
  int number = -1;  // "单位编号"
  int name = -1;    // "单位名称"
  // For each column whose trimmed header is one of the fourteen, its field; empty otherwise.
  std::vector<std::string> fields;
};
PartnerImportColumns FindPartnerImportColumns(const excel::Row& header);

// Checks the data rows (rows[1] on, sheet row 2 on); blank rows are skipped. number_stored
// tells whether a stored unit holds a number.
PartnerImportCheck CheckPartnerImportRows(
    const excel::Rows& rows, const PartnerImportColumns& columns,
    const std::function<bool(const std::string&)>& number_stored);

// Reads the first sheet of the stored workbook, checks it and stores its units in one
// transaction. Gives the number stored, or the answer message.
common::Result<int64_t> ImportPartnersFromWorkbook(PartnerManagementService& partners,
                                                   const std::string& path);

}  // namespace service
