// The path of names of a tree node, as the search answers it.

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "app/service/baseset/tree_paths.h"

namespace {

using service::TreeLink;
using service::TreePath;

TEST(TreePath, RunsFromTheFirstLevelDownAndStopsSafely) {
  const std::unordered_map<int64_t, TreeLink> nodes = {
      {0, {-1, "根"}}, {1, {0, "甲"}},  {2, {1, "乙"}}, {3, {2, "丙"}},   {4, {99, "孤"}},
      {5, {6, "环5"}}, {6, {5, "环6"}}, {7, {0, ""}},   {8, {7, "空下"}},
  };
  struct Case {
    int64_t id;
    const char* path;
  };
  const Case cases[] = {
      {1, "甲"},      {3, "甲/乙/丙"}, {0, ""},  // the root is never part of a path
      {4, "孤"},                                 // a missing parent ends the walk
      {5, "环6/环5"}, {6, "环5/环6"},            // a cycle ends where it closes
      {42, ""},                                  // a node missing from the map
      {8, "/空下"},                              // an empty name keeps its place
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(TreePath(nodes, c.id), c.path);
  }
}

}  // namespace
