#pragma once
// Reads a list of record ids from a JSON value of any kind, as the release and inbox bodies send
// them: one number, a comma-separated text, or an array mixing numbers and integer texts.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

namespace service {

// Order and repetitions are kept. A number gives its integer part (the fraction dropped toward
// zero); a text is split at ",", each piece trimmed and kept when it is a signed decimal integer;
// an array element counts when it is a number or an untrimmed signed integer text. Everything
// else (null, booleans, objects, nested arrays, values beyond 64 bits) gives no id.
std::vector<int64_t> ParseIdsFromInterface(const nlohmann::json& value);
std::vector<int64_t> ParseIdsFromInterface(const nlohmann::ordered_json& value);

}  // namespace service
