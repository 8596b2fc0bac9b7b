#pragma once
// The contract workbook import: the sheet's columns found by the titles of the contract list's
// display rows, every data row checked in a fixed order, and each valid row created at once.
// Rows created before a failing row stay stored; the answer lists every failing row.
//
//   service::ContractImportStore store{.read_titles = ..., .find_number = ..., .create = ...};
//   auto count = service::ImportContractsFromWorkbook(stored.path(), store);
//   // count.error() is the whole answer message

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/dto/files/field_show_struct.h"
#include "app/model/files/contract.h"
#include "common/excel/workbook_reader.h"
#include "platform/result.h"

namespace service {

// Sheet column (from 0) of each contract field whose title stands in the header row. A title
// held by several display rows names the last one's field; a title in several sheet columns
// maps the last column.
using ContractImportColumns = std::map<std::string, size_t>;
ContractImportColumns MapContractImportColumns(const excel::Row& header,
                                               const std::vector<dto::FieldShowStruct>& rows);

// What the import needs of the contract store.
struct ContractImportStore {
  // The contract list's display rows, whose titles name the sheet's columns.
  std::function<common::Result<std::vector<dto::FieldShowStruct>>()> read_titles;
  // The id of the stored contract numbered exactly htbh (0: none), or the database's error.
  std::function<common::Result<int64_t>(const std::string& htbh)> find_number;
  // Stores one contract in a transaction of its own: true, or false when another writer stored
  // its number first, or the database's error.
  std::function<common::Result<bool>(const model::Contract& contract)> create;
};

struct ContractImportOutcome {
  int64_t imported = 0;
  std::vector<std::string> errors;  // one message per failing row, in row order, escaped
};

// Checks every data row (rows[1] on, numbered from sheet row 2); blank rows are skipped. A row
// that passes is created at once, so a later row with its number fails as already stored.
ContractImportOutcome ImportContractRows(const excel::Rows& rows,
                                         const ContractImportColumns& columns,
                                         const ContractImportStore& store);

// Reads the stored workbook's first sheet and imports it: the number of contracts created, or
// the answer message (refusal of the sheet, a failed read of the titles, the numbered row
// errors).
common::Result<int64_t> ImportContractsFromWorkbook(const std::string& path,
                                                    const ContractImportStore& store);

}  // namespace service
