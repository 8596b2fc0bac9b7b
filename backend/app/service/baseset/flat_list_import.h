#pragma once
// The workbook import of a flat lookup list: one column of names headed by the list's label.
// Every text taken from the workbook or from an error is HTML-escaped before it joins a message,
// since the client shows the message as markup.
//
//   auto names = service::ReadFlatListImport(stored->path(), "合同状态", taken);
//   if (!names.ok()) return Fail(ctx, names);   // the whole answer message

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/excel/workbook_reader.h"
#include "platform/result.h"

namespace service {

// Whether a stored entry has exactly this name; a failed read is an error.
using NameTaken = std::function<common::Result<bool>(const std::string&)>;

// The names of the data rows (sheet row 2 on), untrimmed, when every one passes: not blank,
// not stored yet, not given by an earlier row of the file. Otherwise the failure message with
// every row error numbered.
common::Result<std::vector<std::string>> CheckFlatListRows(const excel::Rows& rows,
                                                           std::string_view label,
                                                           const NameTaken& taken);

// Opens the stored workbook, checks the header cell A1 of its first sheet against the label and
// the rows as above.
common::Result<std::vector<std::string>> ReadFlatListImport(const std::string& path,
                                                            std::string_view label,
                                                            const NameTaken& taken);

}  // namespace service
