#pragma once
// Bodies of the release and revoke routes.

#include <cstdint>
#include <nlohmann/json.hpp>

#include "framework/record/record.h"

namespace dto {

// "id" may be of any JSON kind: one number, a comma-separated text or an array.
struct ReleaseAnnountcementRequest {
  nlohmann::ordered_json id;
};
BOOST_DESCRIBE_STRUCT(ReleaseAnnountcementRequest, (), (id))

// "id" is a required, non-zero integer.
struct CancelAnnountcementRequest {
  int64_t id = 0;
};
BOOST_DESCRIBE_STRUCT(CancelAnnountcementRequest, (), (id))

}  // namespace dto
