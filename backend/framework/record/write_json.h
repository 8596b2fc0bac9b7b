#pragma once
// Writes any answer value (described record, list, optional, scalar, free JSON value) straight
// into a JsonWriter: records as objects with their keys in declared order, lists as arrays.
//
// A field type takes part by one of, in this order of preference:
//   static void WriteJson(const T&, JsonWriter&);              in its ValueTraits
//   static void ToJson(const T&, nlohmann::ordered_json&);     in its ValueTraits (a small tree)
// and anything nlohmann can convert (maps of free values) is written through a tree as well.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/record/json_writer.h"
#include "framework/record/record.h"

namespace record {

template <class V>
void WriteJson(JsonWriter& w, const V& value);

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace detail

template <Described T>
void WriteJsonObject(JsonWriter& w, const T& obj) {
  w.BeginObject();
  ForEachField(obj, [&](const FieldMeta& meta, const auto& member) {
    if (meta.json.empty()) return;
    if (meta.omit_empty && IsZeroValue(member)) return;
    w.KeyFragment(meta.json_key);
    WriteJson(w, member);
  });
  w.EndObject();
}

template <class V>
void WriteJson(JsonWriter& w, const V& value) {
  using T = std::remove_cvref_t<V>;
  if constexpr (std::is_same_v<T, nlohmann::ordered_json> || std::is_same_v<T, nlohmann::json>) {
    w.Value(value);
  } else if constexpr (Described<T>) {
    WriteJsonObject(w, value);
  } else if constexpr (detail::IsVector<T>::value) {
    w.BeginArray();
    const size_t start = w.out().size();
    bool first = true;
    for (const auto& item : value) {
      WriteJson(w, item);
      // The first item's length stands for the others, with a margin: a page of rows then
      // grows its text once instead of copying it at every doubling.
      if (first && value.size() > 1) {
        const size_t each = w.out().size() - start + 1;
        w.out().reserve(w.out().size() + each * (value.size() - 1) * 5 / 4);
      }
      first = false;
    }
    w.EndArray();
  } else if constexpr (detail::IsOptional<T>::value) {
    if (value)
      WriteJson(w, *value);
    else
      w.Null();
  } else if constexpr (std::is_same_v<T, bool>) {
    w.Bool(value);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    w.Int(value);
  } else if constexpr (std::is_integral_v<T>) {
    w.Uint(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    w.Double(value);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    w.String(std::string_view(value));
  } else if constexpr (requires { ValueTraits<T>::WriteJson(value, w); }) {
    ValueTraits<T>::WriteJson(value, w);
  } else if constexpr (requires {
                         ValueTraits<T>::ToJson(value, std::declval<nlohmann::ordered_json&>());
                       }) {
    nlohmann::ordered_json tree;
    ValueTraits<T>::ToJson(value, tree);
    w.Value(tree);
  } else {
    w.Value(nlohmann::ordered_json(value));
  }
}

// The JSON text of one value.
template <class V>
std::string JsonText(const V& value) {
  std::string out;
  out.reserve(64);
  JsonWriter w(out);
  WriteJson(w, value);
  return out;
}

}  // namespace record
