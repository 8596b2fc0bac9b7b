#pragma once
// A tree node as the searchable trees answer it: the stored columns and its path of names.

#include <boost/describe.hpp>
#include <string>

#include "framework/record/record.h"

namespace dto {

template <class Node>
struct TreeNodeWithPath : Node {
  // The names from the first level down to the node, joined by "/"; filled by the search only.
  std::string full_name;

  // The node's own tag (its name's column and key) stays in force beside this one.
  static constexpr record::FieldTag kFieldTags[] = {Node::kFieldTags[0],
                                                    {.member = "full_name", .column = "-"}};
  BOOST_DESCRIBE_CLASS(TreeNodeWithPath, (Node), (full_name), (), ())
};

}  // namespace dto
