#pragma once
// A value bound to, or read from, one SQL placeholder or column.

#include <cstdint>
#include <string>
#include <variant>

namespace record {

struct SqlNull {
  bool operator==(const SqlNull&) const = default;
};

// Texts carry every non-numeric kind (dates, decimals) in MySQL's own literal form.
using SqlValue = std::variant<SqlNull, int64_t, uint64_t, double, std::string>;

inline bool IsNull(const SqlValue& v) { return std::holds_alternative<SqlNull>(v); }

}  // namespace record
