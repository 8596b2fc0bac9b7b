#pragma once
// Turns any answer value (described record, list of them, plain JSON value) into JSON.

#include <nlohmann/json.hpp>
#include <type_traits>

#include "framework/record/record.h"

namespace record {

template <class V>
nlohmann::ordered_json ToJsonValue(const V& value) {
  using T = std::remove_cvref_t<V>;
  if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
    return value;
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    return nlohmann::ordered_json::parse(value.dump());
  } else if constexpr (requires {
                         ValueTraits<T>::ToJson(value, std::declval<nlohmann::ordered_json&>());
                       }) {
    nlohmann::ordered_json out;
    ValueTraits<T>::ToJson(value, out);
    return out;
  } else {
    return nlohmann::ordered_json(value);
  }
}

}  // namespace record
