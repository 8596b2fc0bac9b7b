/*
 * Suggests the next record number of the day by reading the newest one with today's prefix. It
 * only reads and reserves nothing, so two calls before an insert give the same number.
 */
#include "app/service/files/record_number.h"

#include <cstdint>

#include "common/utils/string_utils.h"
#include "framework/datetime/datetime.h"
#include "framework/record/value_traits.h"

namespace service {

std::string SuggestDailyNumber(dal::Executor& db, std::string_view table, std::string_view column,
                               std::string_view prefix) {
  const std::string day_prefix =
      std::string(prefix) + datetime::Datetime::Now().Format("20060102") + "-";
  const std::string sql = "SELECT " + std::string(column) + " FROM " + std::string(table) +
                          " WHERE " + std::string(column) + " LIKE ? ORDER BY id DESC LIMIT 1";
  auto newest = db.Query(sql, dal::MakeArgs(day_prefix + "%"));
  if (!newest.ok()) return "";
  if (newest->rows.empty() || !newest->rows.front().front()) return day_prefix + "0001";
  const std::string& number = *newest->rows.front().front();
  // Guards the substr below, whose start would wrap around for a shorter text.
  if (number.size() < 4) return "";
  std::string_view tail = std::string_view(number).substr(number.size() - 4);
  int64_t sequence = 0;
  // ParseInteger takes signed numbers, so the digit test comes first to turn away a tail such as
  // "-123".
  if (!utils::IsNumeric(tail) || !record::ParseInteger(tail, sequence).ok()) return "";
  // A newest "0042" becomes 43 and is padded to "0043".
  return day_prefix + utils::Padl(std::to_string(sequence + 1), 4, "0");
}

}  // namespace service
