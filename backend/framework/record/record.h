#pragma once
// Described records: one BOOST_DESCRIBE_STRUCT per record gives its columns, JSON keys, form keys
// and export columns, so that SQL, JSON and workbook code is written once for every record kind.
//
//   struct SysPost {
//     int64_t post_id = 0;
//     std::string post_name;
//     static constexpr std::string_view TableName() { return "sys_post"; }
//     static constexpr record::FieldTag kFieldTags[] = {
//         {.member = "post_name", .header = "岗位名称", .width = 20}};
//   };
//   BOOST_DESCRIBE_STRUCT(SysPost, (), (post_id, post_name))
//
// Defaults: the column is the member name, the JSON and form keys its lower camel case form
// (post_name -> postName). A tag may name another key; "-" leaves the field out of that form.
// Base classes listed in the descriptor are embedded: their fields come first.

#include <boost/describe.hpp>
#include <boost/mp11.hpp>
#include <cctype>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/record/json_reader.h"
#include "framework/record/json_writer.h"
#include "framework/record/value_traits.h"
#include "platform/result.h"

namespace record {

struct FieldTag {
  std::string_view member;
  std::string_view json = {};    // empty: lower camel case of member; "-": not in JSON
  std::string_view column = {};  // empty: member; "-": not a column
  std::string_view form = {};    // empty: the JSON key; "-": not bound from forms
  std::string_view header = {};  // export header; empty: not exported by default
  double width = 0;              // export column width
  bool omit_empty = false;       // JSON writing leaves the key out for a zero value
};

struct FieldMeta {
  std::string member;
  std::string json;      // empty: not in JSON
  std::string json_key;  // the key as written after a ",": quoted, escaped, followed by ":"
  std::string column;    // empty: not a column
  std::string form;      // empty: not bound from forms
  std::string header;
  double width = 0;
  bool omit_empty = false;
};

template <class T>
concept Described = boost::describe::has_describe_members<std::remove_cv_t<T>>::value;

template <class T>
concept HasFieldTags = requires {
  T::kFieldTags;
};

template <class T>
concept HasTableName = requires {
  T::TableName();
};

// user_name -> userName
inline std::string LowerCamel(std::string_view member) {
  std::string out;
  bool upper_next = false;
  for (char c : member) {
    if (c == '_') {
      upper_next = !out.empty();
      continue;
    }
    out += upper_next ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper_next = false;
  }
  return out;
}

template <class T>
using MembersOf = boost::describe::describe_members<T, boost::describe::mod_public |
                                                           boost::describe::mod_inherited>;

namespace detail {
template <class T>
std::vector<FieldMeta> BuildFields() {
  std::vector<FieldMeta> fields;
  boost::mp11::mp_for_each<MembersOf<T>>([&](auto d) {
    FieldMeta meta;
    meta.member = d.name;
    meta.json = LowerCamel(d.name);
    meta.column = d.name;
    meta.form = meta.json;
    if constexpr (HasFieldTags<T>) {
      for (const FieldTag& tag : T::kFieldTags) {
        if (tag.member != d.name) continue;
        if (!tag.json.empty()) meta.json = tag.json == "-" ? "" : std::string(tag.json);
        if (!tag.column.empty()) meta.column = tag.column == "-" ? "" : std::string(tag.column);
        meta.form = tag.form.empty() ? meta.json : (tag.form == "-" ? "" : std::string(tag.form));
        meta.header = tag.header;
        meta.width = tag.width;
        meta.omit_empty = tag.omit_empty;
      }
    }
    if (!meta.json.empty()) {
      meta.json_key = ",\"";
      AppendJsonEscaped(meta.json_key, meta.json);
      meta.json_key += "\":";
    }
    fields.push_back(std::move(meta));
  });
  return fields;
}
}  // namespace detail

// The fields of T in declared order (embedded bases first).
template <Described T>
const std::vector<FieldMeta>& Fields() {
  static const std::vector<FieldMeta> fields = detail::BuildFields<T>();
  return fields;
}

// Calls f(meta, member) for every field of obj, in declared order.
template <Described T, class F>
void ForEachField(T& obj, F&& f) {
  const auto& fields = Fields<std::remove_const_t<T>>();
  size_t i = 0;
  boost::mp11::mp_for_each<MembersOf<std::remove_const_t<T>>>(
      [&](auto d) { f(fields[i++], obj.*d.pointer); });
}

// Calls f(meta, member) for the first field accepted by match; returns whether one was found.
template <Described T, class Match, class F>
bool VisitField(T& obj, Match&& match, F&& f) {
  bool found = false;
  ForEachField(obj, [&](const FieldMeta& meta, auto& member) {
    if (!found && match(meta)) {
      found = true;
      f(meta, member);
    }
  });
  return found;
}

template <class V>
bool IsZeroValue(const V& v) {
  if constexpr (requires { v.IsZero(); })
    return v.IsZero();
  else if constexpr (requires { v.empty(); })
    return v.empty();
  else if constexpr (requires { v == V{}; })
    return v == V{};
  else
    return false;
}

// JSON object with the record's keys in declared order.
template <Described T>
nlohmann::ordered_json ToJson(const T& obj) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  ForEachField(obj, [&](const FieldMeta& meta, const auto& member) {
    if (meta.json.empty()) return;
    if (meta.omit_empty && IsZeroValue(member)) return;
    nlohmann::ordered_json value;
    ValueTraits<std::remove_cvref_t<decltype(member)>>::ToJson(member, value);
    out[meta.json] = std::move(value);
  });
  return out;
}

template <Described T>
nlohmann::ordered_json ToJson(const std::vector<T>& rows) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& row : rows) out.push_back(ToJson(row));
  return out;
}

namespace detail {
inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// "参数 pageNum 应为整数，收到的是文本 "abc"": what was read, the kind expected, what came.
inline common::Error ReadError(const std::string& subject, std::string_view expected,
                               const std::string& received) {
  return common::MakeError(subject + "应为" + std::string(expected) + "，收到的是" + received);
}

inline std::string KeySubject(std::string_view key) { return "参数 " + std::string(key) + " "; }

template <class V>
struct IsList : std::false_type {};
template <class E>
struct IsList<std::vector<E>> : std::true_type {};

// The error of a JSON value that V could not read; for a list, the first item that failed.
template <class V>
common::Error JsonFieldError(std::string_view key, const nlohmann::json& in) {
  if constexpr (IsList<V>::value) {
    using Item = typename V::value_type;
    if (in.is_array()) {
      for (size_t i = 0; i < in.size(); ++i) {
        Item item{};
        if (in[i].is_null() || ValueTraits<Item>::FromJson(in[i], item).ok()) continue;
        return ReadError("参数 " + std::string(key) + " 的第 " + std::to_string(i + 1) + " 项",
                         ValueTraits<Item>::kTypeName, DescribeReceived(in[i]));
      }
    }
  }
  return ReadError(KeySubject(key), ValueTraits<V>::kTypeName, DescribeReceived(in));
}

}  // namespace detail

// Fills obj from a JSON object. Unknown keys are ignored, null leaves a field as it was, a key is
// matched exactly first and then regardless of letter case. A value of the wrong kind stops the
// reading with an error that names the key, the kind expected and what came.
template <Described T>
common::Status FromJson(const nlohmann::json& in, T& obj) {
  if (!in.is_object())
    return common::MakeError("请求数据应为 JSON 对象，收到的是" + JsonKindName(in));
  common::Status status;
  ForEachField(obj, [&](const FieldMeta& meta, auto& member) {
    if (!status.ok() || meta.json.empty()) return;
    auto it = in.find(meta.json);
    if (it == in.end()) {
      for (auto c = in.begin(); c != in.end(); ++c) {
        if (detail::EqualsIgnoreCase(c.key(), meta.json)) {
          it = c;
          break;
        }
      }
    }
    if (it == in.end() || it->is_null()) return;
    using V = std::remove_cvref_t<decltype(member)>;
    if (!ValueTraits<V>::FromJson(*it, member).ok())
      status = detail::JsonFieldError<V>(meta.json, *it);
  });
  return status;
}

// Parses a request body and fills obj; the error text is the one a 500/400 answer carries.
// Numbers are read from their sent text, so an exact decimal gets every digit.
template <Described T>
common::Status FromJsonText(std::string_view text, T& obj) {
  JsonBody body;
  if (!body.Parse(text)) {
    if (text.empty()) return common::MakeError("请求数据为空");
    return common::MakeError("请求数据不是有效的 JSON");
  }
  JsonBody::Reading reading(body);
  return FromJson(body.Root(), obj);
}

// Nested described records travel as JSON objects.
template <Described T>
struct ValueTraits<T> {
  static constexpr std::string_view kTypeName = "object";
  static void ToJson(const T& v, nlohmann::ordered_json& out) { out = record::ToJson(v); }
  static common::Status FromJson(const nlohmann::json& in, T& out) {
    return record::FromJson(in, out);
  }
  static SqlValue ToSql(const T&) { return SqlNull{}; }
  static common::Status FromSql(const std::optional<std::string_view>&, T&) {
    return common::MakeError("a record cannot be read from a column");
  }
  static common::Status FromText(std::string_view, T&) {
    return common::MakeError("a record cannot be read from a form value");
  }
};

// Fills obj from form or query values: lookup(key) yields the first value of a key, if any.
template <Described T, class Lookup>
common::Status FromForm(Lookup&& lookup, T& obj) {
  common::Status status;
  ForEachField(obj, [&](const FieldMeta& meta, auto& member) {
    if (!status.ok() || meta.form.empty()) return;
    using V = std::remove_cvref_t<decltype(member)>;
    if constexpr (!Described<V>) {
      std::optional<std::string> value = lookup(meta.form);
      if (!value) return;
      if (!ValueTraits<V>::FromText(*value, member).ok())
        status = detail::ReadError(detail::KeySubject(meta.form), ValueTraits<V>::kTypeName,
                                   "文本 " + QuoteReceived(*value));
    }
  });
  return status;
}

// The column names of T, in declared order.
template <Described T>
std::vector<std::string> Columns() {
  std::vector<std::string> out;
  for (const auto& f : Fields<T>())
    if (!f.column.empty()) out.push_back(f.column);
  return out;
}

// The select list of T: its column names in declared order, joined by ", ", each after prefix
// (a table alias such as "m.", or nothing).
template <Described T>
std::string ColumnList(std::string_view prefix = {}) {
  std::string out;
  for (const auto& column : Columns<T>()) {
    if (!out.empty()) out += ", ";
    out += prefix;
    out += column;
  }
  return out;
}

}  // namespace record
