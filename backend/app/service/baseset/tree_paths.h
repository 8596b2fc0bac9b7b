#pragma once
// The path of names of a tree node, from the first level down, as the forms store a choice.

#include <cstdint>
#include <string>
#include <unordered_map>

namespace service {

struct TreeLink {
  int64_t pid = 0;
  std::string name;
};

// The names from the first level down to the node `id`, joined by "/". The root (id 0) is never
// part of it. The walk stops at a parent missing from `nodes` and at a node it has passed
// already, so stored data with a cycle still gives an answer. A node missing from `nodes` gives
// the empty text.
std::string TreePath(const std::unordered_map<int64_t, TreeLink>& nodes, int64_t id);

}  // namespace service
