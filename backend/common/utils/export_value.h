#pragma once
// Turning the fields of a described record into workbook cells: FindFieldValue looks a field up
// by an export key, FormatExportValue turns its value into what the cell holds.
//
//   std::optional<utils::ExportValue> v = utils::FindFieldValue(row, "htbh");
//   utils::CellValue cell = v ? utils::FormatExportValue(*v) : utils::CellValue(std::string());

#include <boost/describe.hpp>
#include <boost/mp11.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "common/decimal/decimal.h"
#include "common/utils/string_utils.h"
#include "framework/datetime/datetime.h"
#include "framework/record/record.h"

namespace utils {

// One field value as the exporter sees it; monostate is "no value at all" (an empty optional,
// or a field of a kind that has no cell form).
using ExportValue = std::variant<std::monostate, bool, int64_t, double, std::string, datetime::Date,
                                 datetime::Datetime, decimal::Decimal>;

// What a cell holds: a text (possibly empty), an integer or a floating-point number.
using CellValue = std::variant<std::string, int64_t, double>;

template <class V>
ExportValue ToExportValue(const V& value) {
  using T = std::remove_cvref_t<V>;
  if constexpr (std::is_same_v<T, bool>) {
    return value;
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<int64_t>(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<double>(value);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string(std::string_view(value));
  } else if constexpr (std::is_same_v<T, datetime::Date> || std::is_same_v<T, datetime::Datetime>) {
    return value;
  } else if constexpr (std::is_base_of_v<decimal::Decimal, T>) {
    return static_cast<const decimal::Decimal&>(value);
  } else if constexpr (requires {
                         value.has_value();
                         *value;
                       }) {
    return value.has_value() ? ToExportValue(*value) : ExportValue();
  } else {
    return ExportValue();
  }
}

// The value of the field named `key` of a described record: the member named exactly `key`,
// else the one whose camel-case form equals ToCamelCase(key) ("user_name", "UserName" and
// "userName" all find member user_name), else the same search in each embedded base, in
// declared order. Not a record, or no such field: nullopt.
template <class T>
std::optional<ExportValue> FindFieldValue(const T& record, std::string_view key) {
  if constexpr (!record::Described<T>) {
    return std::nullopt;
  } else {
    using Own = boost::describe::describe_members<T, boost::describe::mod_public>;
    using Bases = boost::describe::describe_bases<T, boost::describe::mod_public>;
    std::optional<ExportValue> found;
    boost::mp11::mp_for_each<Own>([&](auto d) {
      if (!found && key == d.name) found = ToExportValue(record.*d.pointer);
    });
    if (found) return found;
    const std::string camel = ToCamelCase(key);
    boost::mp11::mp_for_each<Own>([&](auto d) {
      if (!found && camel == ToCamelCase(d.name)) found = ToExportValue(record.*d.pointer);
    });
    if (found) return found;
    boost::mp11::mp_for_each<Bases>([&](auto b) {
      using Base = typename decltype(b)::type;
      if (!found) found = FindFieldValue(static_cast<const Base&>(record), key);
    });
    return found;
  }
}

// The cell for one value: true gives "是"; false, a floating-point 0, a zero date, date-time or
// decimal, and no value give the empty text; a Date prints "YYYY-MM-DD", a Datetime
// "YYYY-MM-DD HH:MM:SS" (each in its own zone); a non-zero decimal becomes a number; integers
// (0 included), other numbers and texts are kept.
CellValue FormatExportValue(const ExportValue& value);
CellValue FormatExportValue(const std::optional<ExportValue>& value);

}  // namespace utils
