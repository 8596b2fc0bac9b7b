#pragma once
// The contract workbook: columns, titles and order from the contract list's column display rows
// (so a retitled column leaves and enters under its new title), the export of the list or of
// the import template, and the import with its row checks.
//
//   excel::ExcelExporter exporter;
//   service::PrepareContractExport(exporter, columns, request.is_template);
//   RETURN_IF_ERROR(service::WriteContractRows(exporter, contracts, request));
//   exporter.ExportAndDownload(ctx);

#include <string_view>
#include <vector>

#include "app/dto/files/contract_list_request.h"
#include "app/dto/files/field_show_struct.h"
#include "app/model/files/contract.h"
#include "app/service/files/contract_service.h"
#include "common/excel/excel_exporter.h"
#include "platform/result.h"

namespace service {

// The columns of an export, by place: the template takes every column but the editor and edit
// date, visible or not; the list export the visible ones.
std::vector<dto::FieldShowStruct> ContractExportColumns(std::vector<dto::FieldShowStruct> rows,
                                                        bool is_template);

// The width of a contract column in the workbook (15 unless the column is a wide one).
double ContractColumnWidth(std::string_view field_name);

// The standard look, with the required columns' titles in red in the template.
excel::ExportOptions ContractExportOptions(bool is_template);

// The two sample contracts of the import template.
std::vector<model::Contract> CreateContractTemplateData();

// Options, file name "contract_<unix ms>", titles, keys and widths of the chosen columns.
void PrepareContractExport(excel::ExcelExporter& exporter,
                           const std::vector<dto::FieldShowStruct>& columns, bool is_template);

// The contracts of the list for the request, in id order, each cell looked up by its column's
// field name and formatted: with empty selections the requested page; with "all" or an id list
// every match, read in slices so memory does not grow with the export.
common::Status WriteContractRows(excel::ExcelExporter& exporter, const ContractService& contracts,
                                 const dto::ContractListRequest& request);

}  // namespace service
