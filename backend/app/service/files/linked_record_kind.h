#pragma once
// What sets one kind of linked contract record apart from the others. The five kinds (amendments,
// breaches, claims, execution notes, payment records) share one service and one controller; each
// kind is a small type that names its record and lists its differences:
//
//   struct ContractBreachKind : LinkedKindHooks {
//     using Record = model::ContractBreach;
//     static constexpr std::string Record::*kNumber = &Record::wybh;     // nullptr: no number
//     static constexpr std::string Record::*kTitleField = &Record::wybh;  // named in log titles
//     static const LinkedKindInfo kInfo;                                 // texts and names
//   };
//
// A kind with a rule of its own declares the hook of LinkedKindHooks that it replaces.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/model/files/contract.h"
#include "app/model/system/base_set.h"
#include "common/excel/cell_value.h"
#include "framework/dal/executor.h"
#include "platform/result.h"

namespace service {

enum class LinkedWrite { kCreate, kUpdate };

// One workbook column: the record field, its title and its width.
struct LinkedExportColumn {
  std::string_view key;
  std::string_view header;
  double width = 0;
};

struct LinkedKindInfo {
  std::string_view route_key = {};     // path segment below "/files" and workbook file name
  std::string_view perm_word = {};     // the word of "files:<word>:add" and the like
  std::string_view number_route = {};  // the suggestion's path segment; empty without a number
  std::string_view number_prefix = {};
  bool model::BaseSet::*numbering_flag = nullptr;
  // Answers; "%s" stands for the number as sent, "%d" for a count of ids.
  std::string_view create_duplicate = {};
  std::string_view update_duplicate = {};
  std::string_view invalid_id = {};
  std::string_view nothing_to_export = {};
  // Operation-log titles; "%s" stands for the kind's title field.
  std::string_view create_title = {};
  std::string_view update_title = {};
  std::string_view delete_title = {};
  std::span<const LinkedExportColumn> export_columns = {};
};

// The contract a record's htbh names, locked for the write's transaction; empty when none holds
// the number.
using LockedContract = std::optional<model::Contract>;

// The hooks a kind may replace; these defaults add nothing.
struct LinkedKindHooks {
  // Runs in the write's transaction after the number test and before the write; an error refuses
  // the request with its text.
  template <class Record>
  static common::Status CheckBeforeWrite(dal::Executor&, const Record&, LinkedWrite,
                                         const LockedContract&) {
    return common::Ok();
  }
  // Runs in the write's transaction right after the insert or update; an error rolls it back.
  template <class Record>
  static common::Status AfterWrite(dal::Executor&, const Record&, const LockedContract&) {
    return common::Ok();
  }
  // A workbook cell of the kind's own form; nullopt: the common form of the field's value.
  template <class Record>
  static std::optional<excel::CellValue> ExportCell(const Record&, std::string_view) {
    return std::nullopt;
  }
};

// The pattern with its first "%s" or "%d" replaced by value.
std::string FillPattern(std::string_view pattern, std::string_view value);

}  // namespace service
