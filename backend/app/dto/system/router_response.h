#pragma once
// The route tree that the web client turns into its router and sidebar.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/record/record.h"

namespace dto {

struct MenuMetaResponse {
  std::string title;
  std::string icon;
  std::string link;
  bool no_cache = false;

  bool operator==(const MenuMetaResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(MenuMetaResponse, (), (title, icon, link, no_cache))

// Keys go out in declared order; "children" is null when there are none. The trailing menu
// fields only drive the route rules and are never written.
struct MenuMetaTreeResponse {
  std::string name;
  std::string path;
  std::string redirect;
  std::string component;
  bool hidden = false;
  bool always_show = false;
  MenuMetaResponse meta;
  std::optional<std::vector<MenuMetaTreeResponse>> children;
  std::string query;

  std::string menu_name;
  int64_t parent_id = 0;
  std::string menu_type;
  int64_t is_frame = 0;
  std::string route_name;

  static constexpr record::FieldTag kFieldTags[] = {
      {.member = "menu_name", .json = "-"},  {.member = "parent_id", .json = "-"},
      {.member = "menu_type", .json = "-"},  {.member = "is_frame", .json = "-"},
      {.member = "route_name", .json = "-"},
  };

  bool operator==(const MenuMetaTreeResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(MenuMetaTreeResponse, (),
                      (name, path, redirect, component, hidden, always_show, meta, children, query,
                       menu_name, parent_id, menu_type, is_frame, route_name))

}  // namespace dto
