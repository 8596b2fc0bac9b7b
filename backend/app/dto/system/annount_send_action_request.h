#pragma once
// Bodies of the inbox mark-read ("id") and delete ("ids") routes; each value may be of any JSON
// kind: one number, a comma-separated text or an array.

#include <nlohmann/json.hpp>

#include "framework/record/record.h"

namespace dto {

struct AnnountSendReadRequest {
  nlohmann::ordered_json id;
};
BOOST_DESCRIBE_STRUCT(AnnountSendReadRequest, (), (id))

struct AnnountSendDeleteRequest {
  nlohmann::ordered_json ids;
};
BOOST_DESCRIBE_STRUCT(AnnountSendDeleteRequest, (), (ids))

}  // namespace dto
