/*
 * Builds the day's prefix and steps the last four digits of the latest number; an empty result
 * tells the caller that number could not be read.
 */
#include "app/service/common/daily_number.h"

#include <cstdint>

#include "common/utils/string_utils.h"
#include "framework/record/value_traits.h"

namespace service {

namespace {
constexpr size_t kSequenceDigits = 4;
}  // namespace

std::string DailyNumberPrefix(std::string_view kind_prefix, const datetime::Date& day) {
  return std::string(kind_prefix) + day.Local().Format("20060102") + "-";
}

std::string NextDailyNumber(std::string_view prefix, const std::optional<std::string>& latest) {
  if (!latest) return std::string(prefix) + "0001";
  if (latest->size() < kSequenceDigits) return "";
  std::string_view sequence = std::string_view(*latest).substr(latest->size() - kSequenceDigits);
  int64_t n = 0;
  // The digit test comes first because an integer parse alone could accept a sign, as in "-042".
  if (!utils::IsNumeric(sequence) || !record::ParseInteger(sequence, n).ok()) return "";
  return std::string(prefix) + utils::Padl(std::to_string(n + 1), kSequenceDigits, "0");
}

}  // namespace service
