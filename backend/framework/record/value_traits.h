#pragma once
// How one field value travels to and from JSON, SQL and form texts.
//
// Every field type of a described record has a ValueTraits specialisation with:
//   static void ToJson(const T&, nlohmann::ordered_json& out);
//   static common::Status FromJson(const nlohmann::json& in, T& out);  // in is never null
//   static SqlValue ToSql(const T&);
//   // nullopt: NULL
//   static common::Status FromSql(const std::optional<std::string_view>& text, T& out);
//   static common::Status FromText(std::string_view text, T& out);  // query and form values
//   // The kind of value expected, in the reading errors' words ("整数", "文本", ...).
//   static constexpr std::string_view kTypeName;
// Types with their own header (Date, Datetime, Decimal) specialise it there.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/record/json_reader.h"
#include "framework/record/sql_value.h"
#include "platform/result.h"

namespace record {

template <class T, class Enable = void>
struct ValueTraits;

// The kind of a JSON value in the reading errors' words.
inline std::string JsonKindName(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::string:
      return "文本";
    case nlohmann::json::value_t::boolean:
      return "布尔值";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return "数字";
    case nlohmann::json::value_t::array:
      return "数组";
    case nlohmann::json::value_t::object:
      return "对象";
    default:
      return "空值";
  }
}

// A received text as the reading errors quote it: in double quotes, long ones cut after 60
// bytes (on a character boundary) with "…".
inline std::string QuoteReceived(std::string_view text) {
  constexpr size_t kShown = 60;
  if (text.size() <= kShown) return "\"" + std::string(text) + "\"";
  size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "\"" + std::string(text.substr(0, cut)) + "…\"";
}

// What was received, for the reading errors: the kind, and the value itself for scalars.
inline std::string DescribeReceived(const nlohmann::json& j) {
  if (j.is_string()) return "文本 " + QuoteReceived(j.get_ref<const std::string&>());
  if (auto sent = SentNumberText(j)) {
    constexpr size_t kShown = 60;
    if (sent->size() <= kShown) return "数字 " + std::string(*sent);
    return "数字 " + std::string(sent->substr(0, kShown)) + "…";
  }
  if (j.is_number() || j.is_boolean()) return JsonKindName(j) + " " + j.dump();
  return JsonKindName(j);
}

// "应为整数，收到的是文本 "abc"": what a value should have been and what it was.
inline common::Error TypeMismatch(const nlohmann::json& j, std::string_view type_name) {
  return common::MakeError("应为" + std::string(type_name) + "，收到的是" + DescribeReceived(j));
}

template <class I>
common::Status ParseInteger(std::string_view text, I& out) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
    if (!digits.empty() && digits.front() == '-') digits = {};
  }
  I value{};
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || ec == std::errc::invalid_argument || end != digits.data() + digits.size())
    return common::MakeError(QuoteReceived(text) + " 不是整数");
  if (ec == std::errc::result_out_of_range)
    return common::MakeError(QuoteReceived(text) + " 超出整数范围");
  out = value;
  return common::Ok();
}

template <class I>
struct ValueTraits<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
  static constexpr std::string_view kTypeName = std::is_signed_v<I> ? "整数" : "非负整数";
  static void ToJson(const I& v, nlohmann::ordered_json& out) { out = v; }
  static common::Status FromJson(const nlohmann::json& in, I& out) {
    if (in.is_number_integer() || in.is_number_unsigned()) {
      if (in.is_number_unsigned() && in.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX) &&
          std::is_signed_v<I>)
        return TypeMismatch(in, kTypeName);
      out = in.get<I>();
      return common::Ok();
    }
    if (in.is_number_float()) {
      double d = in.get<double>();
      if (std::floor(d) == d && std::abs(d) < 9.007199254740992e15) {
        out = static_cast<I>(d);
        return common::Ok();
      }
    }
    return TypeMismatch(in, kTypeName);
  }
  static SqlValue ToSql(const I& v) {
    if constexpr (std::is_signed_v<I>)
      return static_cast<int64_t>(v);
    else
      return static_cast<uint64_t>(v);
  }
  static common::Status FromSql(const std::optional<std::string_view>& text, I& out) {
    if (!text) {
      out = 0;
      return common::Ok();
    }
    return ParseInteger(*text, out);
  }
  static common::Status FromText(std::string_view text, I& out) {
    if (text.empty()) {
      out = 0;
      return common::Ok();
    }
    return ParseInteger(text, out);
  }
};

template <>
struct ValueTraits<bool> {
  static constexpr std::string_view kTypeName = "布尔值";
  static void ToJson(const bool& v, nlohmann::ordered_json& out) { out = v; }
  static common::Status FromJson(const nlohmann::json& in, bool& out) {
    if (!in.is_boolean()) return TypeMismatch(in, kTypeName);
    out = in.get<bool>();
    return common::Ok();
  }
  static SqlValue ToSql(const bool& v) { return int64_t{v ? 1 : 0}; }
  static common::Status FromSql(const std::optional<std::string_view>& text, bool& out) {
    out = text && !text->empty() && *text != "0";
    return common::Ok();
  }
  static common::Status FromText(std::string_view text, bool& out) {
    if (text.empty()) {
      out = false;
      return common::Ok();
    }
    static constexpr std::string_view kTrue[] = {"1", "t", "T", "TRUE", "true", "True"};
    static constexpr std::string_view kFalse[] = {"0", "f", "F", "FALSE", "false", "False"};
    for (auto t : kTrue)
      if (text == t) return out = true, common::Ok();
    for (auto f : kFalse)
      if (text == f) return out = false, common::Ok();
    return common::MakeError(QuoteReceived(text) + " 不是布尔值");
  }
};

template <>
struct ValueTraits<double> {
  static constexpr std::string_view kTypeName = "数字";
  static void ToJson(const double& v, nlohmann::ordered_json& out) { out = v; }
  static common::Status FromJson(const nlohmann::json& in, double& out) {
    if (!in.is_number()) return TypeMismatch(in, kTypeName);
    out = in.get<double>();
    return common::Ok();
  }
  static SqlValue ToSql(const double& v) { return v; }
  static common::Status FromSql(const std::optional<std::string_view>& text, double& out) {
    if (!text) return out = 0, common::Ok();
    return FromText(*text, out);
  }
  static common::Status FromText(std::string_view text, double& out) {
    if (text.empty()) return out = 0, common::Ok();
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
      return common::MakeError(QuoteReceived(text) + " 不是数字");
    out = value;
    return common::Ok();
  }
};

template <>
struct ValueTraits<std::string> {
  static constexpr std::string_view kTypeName = "文本";
  static void ToJson(const std::string& v, nlohmann::ordered_json& out) { out = v; }
  static common::Status FromJson(const nlohmann::json& in, std::string& out) {
    if (!in.is_string()) return TypeMismatch(in, kTypeName);
    out = in.get<std::string>();
    return common::Ok();
  }
  static SqlValue ToSql(const std::string& v) { return v; }
  static common::Status FromSql(const std::optional<std::string_view>& text, std::string& out) {
    out.assign(text.value_or(std::string_view()));
    return common::Ok();
  }
  static common::Status FromText(std::string_view text, std::string& out) {
    out.assign(text);
    return common::Ok();
  }
};

// A nullable value: JSON null and SQL NULL leave it empty.
template <class T>
struct ValueTraits<std::optional<T>> {
  static constexpr std::string_view kTypeName = ValueTraits<T>::kTypeName;
  static void ToJson(const std::optional<T>& v, nlohmann::ordered_json& out) {
    if (v)
      ValueTraits<T>::ToJson(*v, out);
    else
      out = nullptr;
  }
  static common::Status FromJson(const nlohmann::json& in, std::optional<T>& out) {
    T value{};
    RETURN_IF_ERROR(ValueTraits<T>::FromJson(in, value));
    out = std::move(value);
    return common::Ok();
  }
  static SqlValue ToSql(const std::optional<T>& v) {
    return v ? ValueTraits<T>::ToSql(*v) : SqlValue(SqlNull{});
  }
  static common::Status FromSql(const std::optional<std::string_view>& text,
                                std::optional<T>& out) {
    if (!text) return out.reset(), common::Ok();
    T value{};
    RETURN_IF_ERROR(ValueTraits<T>::FromSql(text, value));
    out = std::move(value);
    return common::Ok();
  }
  static common::Status FromText(std::string_view text, std::optional<T>& out) {
    T value{};
    RETURN_IF_ERROR(ValueTraits<T>::FromText(text, value));
    out = std::move(value);
    return common::Ok();
  }
};

// Lists travel in JSON only.
template <class T>
struct ValueTraits<std::vector<T>> {
  static constexpr std::string_view kTypeName = "数组";
  static void ToJson(const std::vector<T>& v, nlohmann::ordered_json& out) {
    out = nlohmann::ordered_json::array();
    for (const auto& item : v) {
      nlohmann::ordered_json element;
      ValueTraits<T>::ToJson(item, element);
      out.push_back(std::move(element));
    }
  }
  static common::Status FromJson(const nlohmann::json& in, std::vector<T>& out) {
    if (!in.is_array()) return TypeMismatch(in, kTypeName);
    std::vector<T> items;
    items.reserve(in.size());
    for (const auto& element : in) {
      T item{};
      if (!element.is_null()) RETURN_IF_ERROR(ValueTraits<T>::FromJson(element, item));
      items.push_back(std::move(item));
    }
    out = std::move(items);
    return common::Ok();
  }
  static SqlValue ToSql(const std::vector<T>&) { return SqlNull{}; }
  static common::Status FromSql(const std::optional<std::string_view>&, std::vector<T>&) {
    return common::MakeError("a list cannot be read from a column");
  }
  static common::Status FromText(std::string_view, std::vector<T>&) {
    return common::MakeError("a list cannot be read from a form value");
  }
};

// Free JSON values pass through unchanged.
template <>
struct ValueTraits<nlohmann::ordered_json> {
  static constexpr std::string_view kTypeName = "任意值";
  static void ToJson(const nlohmann::ordered_json& v, nlohmann::ordered_json& out) { out = v; }
  static common::Status FromJson(const nlohmann::json& in, nlohmann::ordered_json& out) {
    out = nlohmann::ordered_json::parse(in.dump());
    return common::Ok();
  }
  static SqlValue ToSql(const nlohmann::ordered_json& v) { return v.dump(); }
  static common::Status FromSql(const std::optional<std::string_view>& text,
                                nlohmann::ordered_json& out) {
    out = text ? nlohmann::ordered_json(std::string(*text)) : nlohmann::ordered_json();
    return common::Ok();
  }
  static common::Status FromText(std::string_view text, nlohmann::ordered_json& out) {
    out = std::string(text);
    return common::Ok();
  }
};

}  // namespace record
