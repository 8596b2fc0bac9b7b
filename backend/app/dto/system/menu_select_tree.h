#pragma once
// A node of the menu selection tree of the role editor.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/record/record.h"

namespace dto {

// A leaf has an empty "children" list; the parent id only serves the nesting.
struct SeleteTree {
  int64_t id = 0;
  std::string label;
  std::vector<SeleteTree> children;
  int64_t parent_id = 0;

  static constexpr record::FieldTag kFieldTags[] = {{.member = "parent_id", .json = "-"}};
};
BOOST_DESCRIBE_STRUCT(SeleteTree, (), (id, label, children, parent_id))

}  // namespace dto
