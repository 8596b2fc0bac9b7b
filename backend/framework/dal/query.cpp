/*
 * Builds an IN condition together with the arguments it binds. A short list gets one placeholder
 * per value; a longer one becomes a single JSON array, which the condition unpacks into a
 * one-column table typed from the same values. Text and arguments therefore belong together as a
 * pair.
 */
#include "framework/dal/query.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <variant>

namespace dal {
namespace {

// The JSON_TABLE column type that holds every value of the list unchanged.
std::string ListedType(const Args& values) {
  bool text = false, fraction = false, beyond_int64 = false;
  // Starts at 1, so a list of empty texts still gives VARCHAR(1).
  size_t longest = 1;
  for (const auto& value : values) {
    if (const auto* s = std::get_if<std::string>(&value)) {
      text = true;
      size_t characters = 0;
      // Bytes of the form 10xxxxxx continue a UTF-8 character, so a two-byte "é" counts as 1, the
      // unit of VARCHAR lengths.
      for (unsigned char c : *s) characters += (c & 0xC0) != 0x80;
      longest = std::max(longest, characters);
    } else if (std::holds_alternative<double>(value)) {
      fraction = true;
    } else if (const auto* u = std::get_if<uint64_t>(&value)) {
      beyond_int64 = beyond_int64 || *u > static_cast<uint64_t>(INT64_MAX);
    }
  }
  // In a mixed list one text makes the whole column text, whatever numbers stand beside it.
  if (text) return "VARCHAR(" + std::to_string(longest) + ") CHARACTER SET utf8mb4";
  if (fraction) return "DOUBLE";
  // The largest uint64_t, 18446744073709551615, has 20 digits and exceeds a signed BIGINT.
  if (beyond_int64) return "DECIMAL(20, 0)";
  return "BIGINT";
}

std::string ListAsJson(const Args& values) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& value : values) {
    std::visit(
        [&](const auto& v) {
          if constexpr (std::is_same_v<std::decay_t<decltype(v)>, record::SqlNull>)
            list.push_back(nullptr);
          else
            list.push_back(v);
        },
        value);
  }
  // A text that is no valid UTF-8 matches no utf8mb4 value anyway.
  return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::pair<std::string, Args> InCondition(std::string_view column, Args values) {
  if (values.size() <= kMaxInlineInValues) {
    std::string condition = std::string(column) + " IN (" + Placeholders(values.size()) + ")";
    return {std::move(condition), std::move(values)};
  }
  std::string condition = std::string(column) +
                          " IN (SELECT listed.v FROM JSON_TABLE(?, '$[*]' COLUMNS (v " +
                          ListedType(values) + " PATH '$')) AS listed)";
  Args args;
  args.emplace_back(ListAsJson(values));
  return {std::move(condition), std::move(args)};
}

}  // namespace dal
