#pragma once
// Record numbers of the form <prefix><yyyyMMdd>-<four digits> ("BG-20240315-0042"): the day's
// prefix and the number that follows the day's most recent one.

#include <optional>
#include <string>
#include <string_view>

#include "framework/datetime/datetime.h"

namespace service {

// kind_prefix, the day as yyyyMMdd in the local zone, and "-".
std::string DailyNumberPrefix(std::string_view kind_prefix, const datetime::Date& day);

// The number after `latest`, the most recently stored number with this prefix: its last four
// characters read as digits, plus one, left-filled to four digits and cut to the last four (after
// 9999 comes 0000). No latest number gives the prefix and "0001"; a latest number that does not
// end in four digits gives the empty text.
std::string NextDailyNumber(std::string_view prefix, const std::optional<std::string>& latest);

}  // namespace service
