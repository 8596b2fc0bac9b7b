/*
 * Turns request texts into values a list query can use: trimmed text, ids and an order clause.
 * Nothing here reports an error; pieces that do not parse are dropped and unknown sort fields fall
 * back to the default.
 */
#include "app/service/list_support.h"

#include <algorithm>
#include <cctype>

#include "framework/text/split.h"

namespace service {

// The result is a view into the caller's text, which must outlive it.
std::string_view TrimBlanks(std::string_view text) {
  // The cast matters for UTF-8 bytes, as isspace is undefined for negative values.
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

namespace {

std::string ToColumnName(std::string_view field) {
  std::string out;
  for (char c : field) {
    if (c >= 'A' && c <= 'Z') {
      out += '_';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

// For "5, 7,x" trimming gives 5 and 7; without it only 5 remains.
std::vector<int64_t> SplitIds(std::string_view text, bool trim) {
  std::vector<int64_t> ids;
  for (std::string_view piece : text::Split(text, ",")) {
    int64_t id = 0;
    if (record::ParseInteger(trim ? TrimBlanks(piece) : piece, id).ok()) ids.push_back(id);
  }
  return ids;
}

}  // namespace

std::vector<int64_t> ParseIds(std::string_view selections) { return SplitIds(selections, true); }

std::vector<int64_t> ParseUntrimmedIds(std::string_view ids) { return SplitIds(ids, false); }

std::string SortClause(std::string_view order_by_column, std::string_view is_asc,
                       std::string_view default_field, std::span<const std::string_view> columns) {
  const char* direction = is_asc.substr(0, 3) == "asc" ? "ASC" : "DESC";
  std::string column = ToColumnName(order_by_column.empty() ? default_field : order_by_column);
  // A column name cannot be bound as a value, so only names from the list reach the SQL. The
  // default is not checked and must be a fixed text.
  if (std::find(columns.begin(), columns.end(), column) == columns.end())
    column = ToColumnName(default_field);
  return column + " " + direction;
}

}  // namespace service
