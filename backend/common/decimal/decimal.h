#pragma once
// Exact decimal numbers for money amounts: a signed coefficient with a decimal scale
// (value = coefficient / 10^scale), never a double.
//
//   auto price = decimal::Decimal::Parse("12.30");   // 12.3
//   decimal::Decimal total = *price * decimal::Decimal::FromInt(3);
//   total.ToString();       // "36.9"
//   total.StringFixed(2);   // "36.90"
//
// Values hold up to 38 significant digits and 38 fraction digits. Results that need more
// fraction digits are rounded half away from zero; an integer part beyond 38 digits saturates
// at the largest value of that sign.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "framework/record/json_writer.h"
#include "framework/record/value_traits.h"
#include "platform/result.h"

namespace decimal {

class Decimal {
 public:
  static constexpr int kMaxDigits = 38;
  static constexpr int kMaxScale = 38;

  Decimal() = default;  // zero

  static Decimal FromInt(int64_t value);
  // Plain decimal texts: "123", "-1.5", "+.5", "5.", with an optional exponent ("1e3",
  // "2.5E-2"). No blanks. Fails with "can't convert <text> to decimal".
  static common::Result<Decimal> Parse(std::string_view text);

  // Canonical text: no trailing fraction zeros, no exponent, "0" for zero ("-1.5", "100").
  std::string ToString() const;
  // Rounded half away from zero to `places` fraction digits and written with exactly that many
  // ("1.005" -> "1.01", "2" -> "2.00"); places below 0 count as 0.
  std::string StringFixed(int places) const;
  // Rounded half away from zero to `places` fraction digits.
  Decimal Round(int places) const;
  // Only for a workbook's number cell, which holds a double; no amount is computed with it.
  double ToDouble() const;

  bool IsZero() const { return coefficient_ == 0; }
  int Sign() const { return coefficient_ < 0 ? -1 : (coefficient_ > 0 ? 1 : 0); }
  // Digits after the decimal point of the canonical form.
  int Scale() const { return scale_; }
  __int128 Coefficient() const { return coefficient_; }

  Decimal operator-() const;
  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
  Decimal& operator-=(const Decimal& other) { return *this = *this - other; }
  Decimal& operator*=(const Decimal& other) { return *this = *this * other; }

  // Values are kept canonical, so equal numbers have equal representations.
  friend bool operator==(const Decimal& a, const Decimal& b) = default;
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

 private:
  Decimal(__int128 coefficient, int scale) : coefficient_(coefficient), scale_(scale) {}
  friend struct Builder;

  __int128 coefficient_ = 0;
  int scale_ = 0;
};

// An exact decimal that travels in JSON as a plain number: written as one from its exact digits
// (12.34 as 12.34, zero as 0) and read only from one, by the digits sent.
class JsonNumber : public Decimal {
 public:
  JsonNumber() = default;
  JsonNumber(const Decimal& value) : Decimal(value) {}  // NOLINT: arithmetic gives Decimal
};

}  // namespace decimal

namespace record {

// JSON: written as a quoted string, read from a string or from a number's sent digits ("" gives
// zero). SQL: text.
template <>
struct ValueTraits<decimal::Decimal> {
  static constexpr std::string_view kTypeName = "数字";
  static void ToJson(const decimal::Decimal& v, nlohmann::ordered_json& out);
  static void WriteJson(const decimal::Decimal& v, JsonWriter& w) { w.String(v.ToString()); }
  static common::Status FromJson(const nlohmann::json& in, decimal::Decimal& out);
  static SqlValue ToSql(const decimal::Decimal& v) { return v.ToString(); }
  static common::Status FromSql(const std::optional<std::string_view>& text, decimal::Decimal& out);
  static common::Status FromText(std::string_view text, decimal::Decimal& out);
};

// JSON: a plain number, read from a JSON number only. SQL and forms: as Decimal.
template <>
struct ValueTraits<decimal::JsonNumber> : ValueTraits<decimal::Decimal> {
  // A value tree holds numbers only as doubles; answers are written by WriteJson.
  static void ToJson(const decimal::JsonNumber& v, nlohmann::ordered_json& out);
  static void WriteJson(const decimal::JsonNumber& v, JsonWriter& w) { w.Fragment(v.ToString()); }
  static common::Status FromJson(const nlohmann::json& in, decimal::JsonNumber& out);
};

}  // namespace record
