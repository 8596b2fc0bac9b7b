#pragma once
// The JSON view of a column display row, for answers and for the update and restore bodies,
// and the query of the column list.

#include <string>

#include "app/model/files/fieldshow_set.h"
#include "framework/record/record.h"

namespace dto {

// "id", "tName", "fieldName", "fName", "isShow", "fWidth", "indexId", "align", then the
// request-only members, which answers carry empty.
struct FieldShowStruct : model::FieldshowSet {
  bool is_modify = false;  // accepted and ignored
  std::string old_name;    // the title before a retitle (for the log title)
  std::string new_name;    // non-empty: retitle the column everywhere
};
BOOST_DESCRIBE_STRUCT(FieldShowStruct, (model::FieldshowSet), (is_modify, old_name, new_name))

struct FieldShowListRequest {
  std::string t_name;  // empty: the rows of every list
};
BOOST_DESCRIBE_STRUCT(FieldShowListRequest, (), (t_name))

}  // namespace dto
