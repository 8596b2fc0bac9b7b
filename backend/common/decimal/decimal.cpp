/*
 * Does decimal arithmetic on a signed coefficient and a scale, so that 12.34 is 1234 with scale 2,
 * and converts such values to and from text, JSON and SQL. Addition and multiplication split off
 * the sign, compute the magnitude exactly in 256 bits and pass both with the scale to
 * Builder::Make, which rounds, saturates and strips trailing zeros. Parse ends there too, but
 * first refuses integer parts that are too long, where arithmetic would saturate. The record
 * traits at the end send strings and most numbers through Parse.
 */
#include "common/decimal/decimal.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>

namespace decimal {
namespace {

using u128 = unsigned __int128;

// A 256-bit magnitude: wide enough for the product of two coefficients and for a coefficient
// scaled by 10^38, so intermediate results are exact before they are rounded into range.
struct U256 {
  uint64_t w[4] = {0, 0, 0, 0};  // little-endian limbs

  static U256 From(u128 v) {
    U256 out;
    out.w[0] = static_cast<uint64_t>(v);
    out.w[1] = static_cast<uint64_t>(v >> 64);
    return out;
  }
  bool IsZero() const { return (w[0] | w[1] | w[2] | w[3]) == 0; }
  u128 Low128() const { return (static_cast<u128>(w[1]) << 64) | w[0]; }
};

int Compare(const U256& a, const U256& b) {
  // The highest limb that differs decides, so the walk starts at the top.
  for (int i = 3; i >= 0; --i) {
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
  }
  return 0;
}

U256 Add(const U256& a, const U256& b) {
  U256 out;
  // The upper half of carry holds what overflows a limb. A carry out of the top limb is dropped,
  // so the sum must stay below 2^256.
  u128 carry = 0;
  for (int i = 0; i < 4; ++i) {
    carry += static_cast<u128>(a.w[i]) + b.w[i];
    out.w[i] = static_cast<uint64_t>(carry);
    carry >>= 64;
  }
  return out;
}

// a - b for a >= b.
U256 Sub(const U256& a, const U256& b) {
  U256 out;
  uint64_t borrow = 0;
  for (int i = 0; i < 4; ++i) {
    // Held in 128 bits because a full limb plus the borrow reaches 2^64.
    const u128 subtrahend = static_cast<u128>(b.w[i]) + borrow;
    if (static_cast<u128>(a.w[i]) >= subtrahend) {
      out.w[i] = static_cast<uint64_t>(a.w[i] - subtrahend);
      borrow = 0;
    } else {
      // Borrows 2^64 from the next limb: for 2^64 - 1 the low limb becomes 2^64 - 1 and the next
      // one 1 - 1 = 0.
      out.w[i] = static_cast<uint64_t>((static_cast<u128>(1) << 64) + a.w[i] - subtrahend);
      borrow = 1;
    }
  }
  return out;
}

U256 MulSmall(const U256& a, uint64_t m) {
  U256 out;
  u128 carry = 0;
  for (int i = 0; i < 4; ++i) {
    carry += static_cast<u128>(a.w[i]) * m;
    out.w[i] = static_cast<uint64_t>(carry);
    carry >>= 64;
  }
  return out;
}

U256 Mul(u128 a, u128 b) {
  const uint64_t x[2] = {static_cast<uint64_t>(a), static_cast<uint64_t>(a >> 64)};
  const uint64_t y[2] = {static_cast<uint64_t>(b), static_cast<uint64_t>(b >> 64)};
  U256 out;
  for (int i = 0; i < 2; ++i) {
    u128 carry = 0;
    for (int j = 0; j < 2; ++j) {
      // This cannot overflow: the largest product plus the old limb and the carry, each at most
      // 2^64 - 1, comes to exactly 2^128 - 1.
      carry += static_cast<u128>(x[i]) * y[j] + out.w[i + j];
      out.w[i + j] = static_cast<uint64_t>(carry);
      carry >>= 64;
    }
    // No earlier row has written this limb, so a plain store is enough.
    out.w[i + 2] = static_cast<uint64_t>(carry);
  }
  return out;
}

// Divides in place and returns the remainder.
uint64_t DivSmall(U256& a, uint64_t d) {
  u128 rem = 0;
  for (int i = 3; i >= 0; --i) {
    // Long division from the top limb down. The remainder is below d, so it fits the upper half
    // and each quotient fits one limb; d must not be zero.
    const u128 cur = (rem << 64) | a.w[i];
    a.w[i] = static_cast<uint64_t>(cur / d);
    rem = cur % d;
  }
  return static_cast<uint64_t>(rem);
}

U256 Pow10(int n) {
  U256 out = U256::From(1);
  for (int i = 0; i < n; ++i) out = MulSmall(out, 10);
  return out;
}

const U256& MaxCoefficient() {
  // Computed on first use, which also keeps it independent of the order in which other statics are
  // initialised.
  static const U256 max = Sub(Pow10(Decimal::kMaxDigits), U256::From(1));
  return max;
}

// The negation is done unsigned, because negating the lowest signed 128-bit value would overflow.
u128 Magnitude(__int128 v) { return v < 0 ? static_cast<u128>(0) - static_cast<u128>(v) : v; }

// |a| and |b| brought to one scale.
struct Aligned {
  U256 a;
  U256 b;
  int scale;
};

// The value with the smaller scale is multiplied up: 1.5 and 0.25 become 150 and 25 at scale 2.
// Signs are lost here, so callers read them from the coefficients.
Aligned Align(__int128 ca, int sa, __int128 cb, int sb) {
  const int scale = std::max(sa, sb);
  // Low128 holds powers of ten exactly only up to 10^38, so the scales must not lie further apart
  // than that.
  return {Mul(Magnitude(ca), Pow10(scale - sa).Low128()),
          Mul(Magnitude(cb), Pow10(scale - sb).Low128()), scale};
}

std::string Digits(u128 v) {
  if (v == 0) return "0";
  // Most amounts fit 64 bits, whose digits need no 128-bit division.
  if (v <= std::numeric_limits<uint64_t>::max()) {
    // The largest 64-bit value has 20 digits, so to_chars cannot run out of room and ec needs no
    // check.
    char digits[20];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, static_cast<uint64_t>(v));
    return std::string(digits, end);
  }
  std::string out;
  while (v != 0) {
    out += static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

common::Error CannotConvert(std::string_view text, std::string_view reason = {}) {
  std::string message = "can't convert " + std::string(text) + " to decimal";
  if (!reason.empty()) message += ": " + std::string(reason);
  return common::MakeError(std::move(message));
}

}  // namespace

// Turns an exact signed magnitude into a canonical Decimal: rounds away fraction digits that do
// not fit (half away from zero), saturates an integer part that does not, strips trailing zeros.
struct Builder {
  static Decimal Make(bool negative, U256 magnitude, int scale) {
    // A magnitude of one limb is within the precision: only its trailing zeros are stripped, by
    // 64-bit division.
    if ((magnitude.w[1] | magnitude.w[2] | magnitude.w[3]) == 0 && scale <= Decimal::kMaxScale) {
      uint64_t m = magnitude.w[0];
      // Zero has one form, without sign or scale, so a negative flag cannot produce "-0".
      if (m == 0) return Decimal();
      // 1500 at scale 2 becomes 150 at scale 1 and then 15 at scale 0.
      while (scale > 0 && m % 10 == 0) {
        m /= 10;
        --scale;
      }
      const auto value = static_cast<__int128>(m);
      return Decimal(negative ? -value : value, scale);
    }
    while (true) {
      int last = -1;
      // Only fraction digits may be dropped, so the loop stops at scale 0 even if the magnitude is
      // still too large. last ends as the highest dropped digit, which alone decides rounding half
      // away from zero.
      while (scale > 0 &&
             (Compare(magnitude, MaxCoefficient()) > 0 || scale > Decimal::kMaxScale)) {
        last = static_cast<int>(DivSmall(magnitude, 10));
        --scale;
      }
      if (last >= 5) {
        magnitude = Add(magnitude, U256::From(1));
        // Rounding up a row of nines can add a digit. Another pass drops it; that digit is 0, so
        // nothing is rounded twice.
        if (scale > 0 && Compare(magnitude, MaxCoefficient()) > 0) continue;
      }
      break;
    }
    // Still too large here means scale 0: the integer part does not fit and is clamped, keeping
    // its sign.
    if (Compare(magnitude, MaxCoefficient()) > 0) magnitude = MaxCoefficient();
    while (scale > 0) {
      U256 quotient = magnitude;
      // DivSmall changes its argument, so the division is tried on a copy and magnitude survives a
      // non-zero remainder.
      if (DivSmall(quotient, 10) != 0) break;
      magnitude = quotient;
      --scale;
    }
    if (magnitude.IsZero()) return Decimal();
    const auto value = static_cast<__int128>(magnitude.Low128());
    return Decimal(negative ? -value : value, scale);
  }

  static Decimal Rounded(const Decimal& d, int places) {
    places = std::max(places, 0);
    if (places >= d.scale_) return d;
    U256 magnitude = U256::From(Magnitude(d.coefficient_));
    int last = 0;
    // Digits leave from the right, so last is finally the first one beyond places. 2.345 to 2
    // places leaves 234 and last 5, giving 2.35; -2.345 gives -2.35.
    for (int i = d.scale_; i > places; --i) last = static_cast<int>(DivSmall(magnitude, 10));
    if (last >= 5) magnitude = Add(magnitude, U256::From(1));
    return Make(d.coefficient_ < 0, magnitude, places);
  }
};

Decimal Decimal::FromInt(int64_t value) { return Decimal(value, 0); }

common::Result<Decimal> Decimal::Parse(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::string digits;  // significant digits, leading zeros dropped
  int64_t fraction_digits = 0;
  // Tells "0.00", a valid zero whose digits stay empty, from text such as "." that holds no digit
  // at all.
  bool any_digit = false;
  bool dot = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      any_digit = true;
      if (!(digits.empty() && c == '0')) digits += c;
      // Zeros dropped from digits still count here: "0.05" gives digits "5" and 2 fraction digits.
      if (dot) ++fraction_digits;
    } else if (c == '.' && !dot) {
      dot = true;
    } else {
      break;
    }
  }
  if (!any_digit) return CannotConvert(text);
  int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    if (i >= text.size()) return CannotConvert(text);
    // The cap keeps a long exponent from overflowing; values that large are refused or rounded to
    // zero below.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
      exponent = std::min<int64_t>(exponent * 10 + (text[i] - '0'), 1000000);
    if (exponent_negative) exponent = -exponent;
  }
  if (i != text.size()) return CannotConvert(text);
  // Zero is settled before the range checks, so "0e999" is accepted.
  if (digits.empty()) return Decimal();

  // "1.5e3" has digits "15" and scale 1 - 3 = -2, which the next step turns into "1500" at scale
  // 0.
  int64_t scale = fraction_digits - exponent;
  if (scale < 0) {
    // Checked before the zeros are appended, so a huge exponent does not build a huge string.
    if (static_cast<int64_t>(digits.size()) - scale > kMaxDigits)
      return CannotConvert(text, "value out of range");
    digits.append(static_cast<size_t>(-scale), '0');
    scale = 0;
  }
  const auto length = static_cast<int64_t>(digits.size());
  // length - scale counts the integer digits; it is zero or negative for values below 0.1 or so.
  if (length - scale > kMaxDigits) return CannotConvert(text, "value out of range");

  // Digits beyond the precision are rounded away here, before they reach the coefficient.
  const int64_t drop = std::max({length - kMaxDigits, scale - kMaxScale, int64_t{0}});
  // The highest dropped place is then a leading zero, so the value rounds to zero. With drop equal
  // to length nothing is kept, but the first digit can still round up to 1.
  if (drop > length) return Decimal();
  bool round_up = false;
  if (drop > 0) round_up = digits[static_cast<size_t>(length - drop)] >= '5';
  u128 kept = 0;
  for (int64_t k = 0; k < length - drop; ++k) kept = kept * 10 + static_cast<u128>(digits[k] - '0');
  U256 magnitude = U256::From(kept);
  if (round_up) magnitude = Add(magnitude, U256::From(1));
  return Builder::Make(negative, magnitude, static_cast<int>(scale - drop));
}

std::string Decimal::ToString() const {
  std::string digits = Digits(Magnitude(coefficient_));
  if (scale_ > 0) {
    // Pads so that a digit stands before the point: 5 at scale 2 becomes "005" and then "0.05".
    if (digits.size() <= static_cast<size_t>(scale_))
      digits.insert(0, static_cast<size_t>(scale_) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<size_t>(scale_), ".");
  }
  return coefficient_ < 0 ? "-" + digits : digits;
}

std::string Decimal::StringFixed(int places) const {
  places = std::max(places, 0);
  const Decimal rounded = Round(places);
  std::string text = rounded.ToString();
  if (places == 0) return text;
  // Round strips trailing zeros, so they are put back here: 1.999 to 2 places is "2", then "2."
  // and "2.00".
  if (rounded.scale_ == 0) text += '.';
  text.append(static_cast<size_t>(places - rounded.scale_), '0');
  return text;
}

Decimal Decimal::Round(int places) const { return Builder::Rounded(*this, places); }

double Decimal::ToDouble() const { return std::strtod(ToString().c_str(), nullptr); }

Decimal Decimal::operator-() const { return Decimal(-coefficient_, scale_); }

Decimal operator+(const Decimal& a, const Decimal& b) {
  const Aligned x = Align(a.coefficient_, a.scale_, b.coefficient_, b.scale_);
  const bool a_negative = a.coefficient_ < 0;
  const bool b_negative = b.coefficient_ < 0;
  if (a_negative == b_negative) return Builder::Make(a_negative, Add(x.a, x.b), x.scale);
  // With unlike signs the smaller magnitude is taken from the larger, whose sign wins, as Sub
  // requires a >= b. 1.5 + (-0.25) is 150 - 25 = 125 at scale 2, or 1.25.
  if (Compare(x.a, x.b) >= 0) return Builder::Make(a_negative, Sub(x.a, x.b), x.scale);
  return Builder::Make(b_negative, Sub(x.b, x.a), x.scale);
}

Decimal operator-(const Decimal& a, const Decimal& b) { return a + (-b); }

Decimal operator*(const Decimal& a, const Decimal& b) {
  const bool negative = (a.coefficient_ < 0) != (b.coefficient_ < 0);
  // Scales add up: 1.5 * 0.25 is 15 * 25 = 375 at scale 3, or 0.375. Make trims a scale beyond the
  // limit.
  return Builder::Make(negative, Mul(Magnitude(a.coefficient_), Magnitude(b.coefficient_)),
                       a.scale_ + b.scale_);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  if (a.Sign() != b.Sign()) return a.Sign() <=> b.Sign();
  const Aligned x = Align(a.coefficient_, a.scale_, b.coefficient_, b.scale_);
  const int c = Compare(x.a, x.b);
  // Among negatives the larger magnitude is the smaller value: -1.5 against -0.25 compares 150
  // with 25 and turns the result round.
  const int signed_c = a.Sign() < 0 ? -c : c;
  return signed_c <=> 0;
}

}  // namespace decimal

namespace record {

void ValueTraits<decimal::Decimal>::ToJson(const decimal::Decimal& v, nlohmann::ordered_json& out) {
  // Written as a JSON string, so a reader that keeps numbers as doubles loses no digits.
  out = v.ToString();
}

common::Status ValueTraits<decimal::Decimal>::FromJson(const nlohmann::json& in,
                                                       decimal::Decimal& out) {
  if (in.is_string()) return FromText(in.get_ref<const std::string&>(), out);
  // Tested before is_number_integer, which is also true for unsigned numbers; values above the
  // int64_t range would not survive that branch.
  if (in.is_number_unsigned()) return FromText(std::to_string(in.get<uint64_t>()), out);
  if (in.is_number_integer()) {
    out = decimal::Decimal::FromInt(in.get<int64_t>());
    return common::Ok();
  }
  // A number with a fraction or an exponent is read from the digits the client sent; only a
  // tree that no request body read lacks them and gives its own shortest text.
  if (in.is_number_float()) {
    if (auto sent = SentNumberText(in)) return FromText(*sent, out);
    return FromText(in.dump(), out);
  }
  // Null ends here as a mismatch, whereas FromSql reads a missing value as zero.
  return TypeMismatch(in, kTypeName);
}

common::Status ValueTraits<decimal::Decimal>::FromSql(const std::optional<std::string_view>& text,
                                                      decimal::Decimal& out) {
  if (!text) {
    out = decimal::Decimal();
    return common::Ok();
  }
  return FromText(*text, out);
}

common::Status ValueTraits<decimal::Decimal>::FromText(std::string_view text,
                                                       decimal::Decimal& out) {
  // Parse refuses empty text, so it is read as zero before the call. On a failed parse out keeps
  // its old value.
  if (text.empty()) {
    out = decimal::Decimal();
    return common::Ok();
  }
  auto parsed = decimal::Decimal::Parse(text);
  if (!parsed.ok()) return std::move(parsed).TakeError();
  out = *parsed;
  return common::Ok();
}

void ValueTraits<decimal::JsonNumber>::ToJson(const decimal::JsonNumber& v,
                                              nlohmann::ordered_json& out) {
  // Parsing the text makes the field a JSON number, where the Decimal trait writes a string.
  out = nlohmann::ordered_json::parse(v.ToString());
}

common::Status ValueTraits<decimal::JsonNumber>::FromJson(const nlohmann::json& in,
                                                          decimal::JsonNumber& out) {
  // Strings must be refused here, because the Decimal reader called below would accept them.
  if (!in.is_number()) return TypeMismatch(in, kTypeName);
  decimal::Decimal value;
  RETURN_IF_ERROR(ValueTraits<decimal::Decimal>::FromJson(in, value));
  out = value;
  return common::Ok();
}

}  // namespace record
