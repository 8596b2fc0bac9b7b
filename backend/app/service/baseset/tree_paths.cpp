/*
 * Climbs the pid links of an already loaded node map, then joins the collected names in reverse.
 */
#include "app/service/baseset/tree_paths.h"

#include <unordered_set>
#include <vector>

namespace service {

std::string TreePath(const std::unordered_map<int64_t, TreeLink>& nodes, int64_t id) {
  std::vector<const std::string*> names;  // from the node up
  std::unordered_set<int64_t> passed;
  auto current = nodes.find(id);
  while (current != nodes.end() && current->first != 0 && passed.insert(current->first).second) {
    // Pointers avoid copying names; they stay valid because the map is not changed during the
    // walk.
    names.push_back(&current->second.name);
    current = nodes.find(current->second.pid);
  }
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (it != names.rbegin()) path += "/";
    path += **it;
  }
  return path;
}

}  // namespace service
