#pragma once
// The body of a custom field's new title.

#include <boost/describe.hpp>
#include <cstdint>
#include <string>

namespace dto {

struct UpdateCustomFieldRequest {
  int64_t id = 0;
  std::string new_name;
};
BOOST_DESCRIBE_STRUCT(UpdateCustomFieldRequest, (), (id, new_name))

}  // namespace dto
