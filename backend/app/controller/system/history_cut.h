#pragma once
// The "days" of the logs' clean-history routes: rows older than that many days go.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "framework/datetime/datetime.h"
#include "framework/http/context.h"
#include "framework/record/value_traits.h"
#include "platform/result.h"

namespace controller {

struct HistoryCut {
  int64_t days = 0;  // as asked, for the log title
  datetime::Datetime cut_off;
};

// "days" from the query: a positive integer, else "参数错误：天数必须为正整数". The date arithmetic
// is capped at 1000 years, far beyond any stored row.
inline common::Result<HistoryCut> ReadHistoryCut(const http::Context& ctx) {
  constexpr int64_t kMaxDays = 365000;
  int64_t days = 0;
  std::optional<std::string> text = ctx.Query("days");
  if (!text || !record::ParseInteger(*text, days).ok() || days <= 0)
    return common::MakeError("参数错误：天数必须为正整数");
  return HistoryCut{
      days, datetime::Datetime::Now().AddDate(0, 0, -static_cast<int>(std::min(days, kMaxDays)))};
}

}  // namespace controller
