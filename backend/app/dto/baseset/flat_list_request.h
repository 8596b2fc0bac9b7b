#pragma once
// The query (list) or form body (export) of a flat lookup list, but for the name filter, which
// each list reads under its own key.

#include <boost/describe.hpp>
#include <string>

#include "app/dto/page_request.h"

namespace dto {

struct FlatListRequest : PageRequest {
  std::string pyjm;  // the lists with pinyin initials only
  std::string selections;
};
BOOST_DESCRIBE_STRUCT(FlatListRequest, (PageRequest), (pyjm, selections))

}  // namespace dto
