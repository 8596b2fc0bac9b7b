#pragma once
// The value of one workbook cell and how field values of any kind become one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include <nlohmann/json.hpp>

#include "common/decimal/decimal.h"
#include "framework/datetime/datetime.h"

namespace excel {

// Empty, a number (integer or floating point), a boolean or a text.
using CellValue = std::variant<std::monostate, int64_t, double, bool, std::string>;

// A decimal text without exponent, trailing fraction zeros dropped and no point for a whole
// amount: "1234.50" -> "1234.5", "100.00" -> "100", "-0.0" -> "0".
std::string PlainDecimalText(std::string_view text);

// Specialise for a field type that the rules below do not cover:
//   template <> struct CellTraits<Money> { static CellValue ToCell(const Money&); };
template <class T, class Enable = void>
struct CellTraits;

template <class T>
concept HasCellTraits = requires(const T& v) {
  { CellTraits<T>::ToCell(v) } -> std::convertible_to<CellValue>;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsJson : std::false_type {};
template <>
struct IsJson<nlohmann::json> : std::true_type {};
template <>
struct IsJson<nlohmann::ordered_json> : std::true_type {};

template <class J>
CellValue JsonToCell(const J& j) {
  if (j.is_null()) return std::monostate{};
  if (j.is_boolean()) return j.template get<bool>();
  if (j.is_number_integer()) return j.template get<int64_t>();
  if (j.is_number_unsigned()) return static_cast<int64_t>(j.template get<uint64_t>());
  if (j.is_number_float()) return j.template get<double>();
  if (j.is_string()) return j.template get<std::string>();
  return j.dump();
}

template <class T>
struct IsVariant : std::false_type {};
template <class... T>
struct IsVariant<std::variant<T...>> : std::true_type {};

// Numbers as numbers, texts as texts, booleans as booleans; dates and date-times as their text
// ("YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS"); decimals (types with a ToString/String text) as their
// plain text; JSON values by their kind; an empty optional as an empty cell; variants by the value
// they hold; anything else as an empty cell.
template <class V>
CellValue ToCell(const V& v) {
  if constexpr (std::is_same_v<V, CellValue>) {
    return v;
  } else if constexpr (HasCellTraits<V>) {
    return CellTraits<V>::ToCell(v);
  } else if constexpr (IsJson<V>::value) {
    return JsonToCell(v);
  } else if constexpr (std::is_same_v<V, bool>) {
    return v;
  } else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) {
    return static_cast<int64_t>(v);
  } else if constexpr (std::is_floating_point_v<V>) {
    return static_cast<double>(v);
  } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
    return std::string(std::string_view(v));
  } else if constexpr (std::is_same_v<V, datetime::Date>) {
    return v.FormatDate();
  } else if constexpr (std::is_same_v<V, datetime::Datetime>) {
    return v.FormatDatetime();
  } else if constexpr (std::is_base_of_v<decimal::Decimal, V>) {
    return v.ToString();  // canonical: "1234.5", "100"
  } else if constexpr (IsOptional<V>::value) {
    if (!v) return std::monostate{};
    return ToCell(*v);
  } else if constexpr (IsVariant<V>::value) {
    return std::visit([](const auto& held) { return ToCell(held); }, v);
  } else if constexpr (requires { v.ToString(); }) {
    return PlainDecimalText(v.ToString());
  } else if constexpr (requires { v.String(); }) {
    return PlainDecimalText(v.String());
  } else if constexpr (std::is_same_v<V, std::monostate> || std::is_same_v<V, std::nullptr_t>) {
    return std::monostate{};
  } else {
    return std::monostate{};
  }
}

}  // namespace excel
