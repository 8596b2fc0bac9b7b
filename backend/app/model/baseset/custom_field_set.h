#pragma once
// The title of one custom contract field (zdy1 ... zdy6): its default and its current title.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/record/record.h"

namespace model {

struct CustomFieldSet {
  int64_t id = 0;
  std::string field_name;  // the contract column, also fieldshow.field_name
  std::string old_name;    // the default title
  std::string new_name;    // the current title

  static constexpr std::string_view TableName() { return "custom_field_set"; }
  static constexpr std::string_view PrimaryKey() { return "id"; }
};
BOOST_DESCRIBE_STRUCT(CustomFieldSet, (), (id, field_name, old_name, new_name))

}  // namespace model
