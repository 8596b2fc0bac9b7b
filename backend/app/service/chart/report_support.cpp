/*
 * Turns filter texts into SQL conditions with bound values, and selection texts into ids.
 */
#include "app/service/chart/report_support.h"

namespace service {

bool IsExactMode(std::string_view seach_modle) { return seach_modle == "2"; }

std::string TextCondition(std::string_view column, bool exact) {
  return std::string(column) + (exact ? " = ?" : " LIKE ?");
}

// Needs the same exact flag as TextCondition: "A1" is bound as "A1" for "=", as "%A1%" for LIKE.
std::string TextBinding(std::string_view value, bool exact) {
  return exact ? std::string(value) : "%" + std::string(value) + "%";
}

bool SelectsEverything(std::string_view selections) {
  return selections.empty() || selections == "all";
}

std::vector<int64_t> SelectionIds(std::string_view selections) {
  if (SelectsEverything(selections)) return {};
  return ParseIds(selections);
}

}  // namespace service
