#pragma once
// One column of one list of the web client: its title, visibility, width, alignment and place.
// The rows come with the database; they are only ever updated.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/record/record.h"

namespace model {

// The t_name of the contract list's columns.
inline constexpr std::string_view kFieldshowContract = "contract";

struct FieldshowSet {
  int64_t id = 0;
  std::string t_name;      // the list the column belongs to
  std::string field_name;  // the column's key (for "contract": the contract's column name)
  std::string f_name;      // the title shown and written as workbook header
  bool is_show = false;
  int64_t f_width = 0;
  int64_t index_id = 0;  // the place; lower comes first, consecutive within one list
  std::string align;     // "center", "left" or "right"

  static constexpr std::string_view TableName() { return "fieldshow"; }
  static constexpr std::string_view PrimaryKey() { return "id"; }
};
BOOST_DESCRIBE_STRUCT(FieldshowSet, (),
                      (id, t_name, field_name, f_name, is_show, f_width, index_id, align))

}  // namespace model
