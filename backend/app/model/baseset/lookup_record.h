#pragma once
// The records of the lookup tables, written once: every flat list and every tree has the same
// fields, and its table, name column, JSON key and label come from its LookupNames.
//
//   inline constexpr LookupNames kStatusNames{"status_set", "status", "status", "合同状态", 20};
//   using StatusSet = FlatEntry<kStatusNames>;      // JSON {"id": 1, "status": "执行中"}

#include <boost/describe.hpp>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/record/record.h"

namespace model {

struct LookupNames {
  std::string_view table;
  std::string_view column;  // the name's column
  std::string_view key;     // the name's JSON and query key
  std::string_view label;   // the kind's Chinese name: export header, messages, log titles
  double width = 0;         // export column width of the name
};

// An entry of a flat list.
template <const LookupNames& kNames>
struct FlatEntry {
  int64_t id = 0;
  std::string name;

  static constexpr const LookupNames& names = kNames;
  static constexpr std::string_view TableName() { return kNames.table; }
  static constexpr std::string_view PrimaryKey() { return "id"; }
  static constexpr record::FieldTag kFieldTags[] = {{.member = "name",
                                                     .json = kNames.key,
                                                     .column = kNames.column,
                                                     .header = kNames.label,
                                                     .width = kNames.width}};
  BOOST_DESCRIBE_CLASS(FlatEntry, (), (id, name), (), ())
};

// An entry of a flat list that also keeps the pinyin initials of its name.
template <const LookupNames& kNames>
struct PinyinEntry {
  int64_t id = 0;
  std::string name;
  std::string pyjm;  // always derived by the server from the name

  static constexpr const LookupNames& names = kNames;
  static constexpr std::string_view TableName() { return kNames.table; }
  static constexpr std::string_view PrimaryKey() { return "id"; }
  static constexpr record::FieldTag kFieldTags[] = {
      {.member = "name",
       .json = kNames.key,
       .column = kNames.column,
       .header = kNames.label,
       .width = kNames.width},
      {.member = "pyjm", .header = "拼音简码", .width = 15}};
  BOOST_DESCRIBE_CLASS(PinyinEntry, (), (id, name, pyjm), (), ())
};

// A node of a tree. The root row (id 0, pid -1) comes with the database and is never renamed
// or removed.
template <const LookupNames& kNames>
struct TreeNode {
  int64_t id = 0;
  std::string name;
  std::string pyjm;  // always derived by the server from the name
  int64_t pid = 0;   // the parent; 0 for a first-level node
  int64_t haschild = 0;

  static constexpr const LookupNames& names = kNames;
  static constexpr std::string_view TableName() { return kNames.table; }
  static constexpr std::string_view PrimaryKey() { return "id"; }
  static constexpr record::FieldTag kFieldTags[] = {
      {.member = "name", .json = kNames.key, .column = kNames.column}};
  BOOST_DESCRIBE_CLASS(TreeNode, (), (id, name, pyjm, pid, haschild), (), ())
};

}  // namespace model
