#pragma once
// Suggested record numbers of the form prefix, today's local date as yyyyMMdd, "-" and a
// four-digit sequence ("HT-20250307-0042"). The sequence continues the newest record of the day
// by id, not the highest number, so a number typed by hand sets where the next one goes on.

#include <string>
#include <string_view>

#include "framework/dal/executor.h"

namespace service {

// table and column are fixed program texts. The first number of a day ends in "0001"; after
// "9999" comes "0000". The empty text when the newest number of the day does not end in four
// digits, or when the read fails.
std::string SuggestDailyNumber(dal::Executor& db, std::string_view table, std::string_view column,
                               std::string_view prefix);

}  // namespace service
