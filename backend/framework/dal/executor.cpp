#include "framework/dal/executor.h"

#include <charconv>
#include <cmath>

namespace dal {

common::Result<int64_t> SelectInt(Executor& ex, std::string_view sql, const Args& args) {
  ASSIGN_OR_RETURN(RowSet set, ex.Query(sql, args));
  if (set.rows.empty() || set.rows.front().empty() || !set.rows.front().front()) {
    return int64_t{0};
  }
  const std::string& text = *set.rows.front().front();
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc() && end == text.data() + text.size()) return value;
  // SUM() of integers comes back as a decimal text ("12" or "12.00").
  double number = 0;
  auto [dend, dec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (dec == std::errc() && dend == text.data() + text.size() && std::trunc(number) == number &&
      std::abs(number) < 9.2e18) {
    return static_cast<int64_t>(number);
  }
  return common::MakeError("sql: Scan error on column index 0: converting \"" + text +
                           "\" to int64: invalid syntax");
}

}  // namespace dal
