#include "app/service/common/id_reader.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "app/service/list_support.h"
#include "framework/record/value_traits.h"

namespace service {
namespace {

// The integer part of a JSON number, when it fits a signed 64-bit integer.
template <class Json>
std::optional<int64_t> IntegerPart(const Json& number) {
  // is_number_integer() holds for unsigned values too, so those are tested first.
  if (number.is_number_unsigned()) {
    uint64_t value = number.template get<uint64_t>();
    if (value > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(value);
  }
  if (number.is_number_integer()) return number.template get<int64_t>();
  double truncated = std::trunc(number.template get<double>());
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  if (!std::isfinite(truncated) || truncated >= 9223372036854775808.0 ||
      truncated < -9223372036854775808.0)
    return std::nullopt;
  return static_cast<int64_t>(truncated);
}

std::optional<int64_t> StrictInteger(std::string_view text) {
  int64_t value = 0;
  if (text.empty() || !record::ParseInteger(text, value).ok()) return std::nullopt;
  return value;
}

template <class Json>
std::vector<int64_t> ReadIds(const Json& value) {
  std::vector<int64_t> ids;
  if (value.is_number()) {
    if (auto id = IntegerPart(value)) ids.push_back(*id);
  } else if (value.is_string()) {
    ids = ParseIds(value.template get_ref<const std::string&>());
  } else if (value.is_array()) {
    for (const auto& element : value) {
      std::optional<int64_t> id;
      if (element.is_number())
        id = IntegerPart(element);
      else if (element.is_string())
        id = StrictInteger(element.template get_ref<const std::string&>());
      if (id) ids.push_back(*id);
    }
  }
  return ids;
}

}  // namespace

std::vector<int64_t> ParseIdsFromInterface(const nlohmann::json& value) { return ReadIds(value); }
std::vector<int64_t> ParseIdsFromInterface(const nlohmann::ordered_json& value) {
  return ReadIds(value);
}

}  // namespace service
