/*
 * Turns the row-by-row QueryRows into two simpler results: a whole copied RowSet, or one integer.
 * Each goes through a RowReader that copies what it keeps, because cells last only until the next
 * row, and that resets itself in Start, because a resent statement begins again.
 */
#include "framework/dal/executor.h"

#include <charconv>
#include <cmath>

namespace dal {
namespace {

// Copies every cell.
class RowSetReader : public RowReader {
 public:
  explicit RowSetReader(RowSet& out) : out_(out) {}
  void Start(std::span<const std::string_view> columns, size_t rows) override {
    out_.columns.assign(columns.begin(), columns.end());
    out_.rows.clear();
    out_.rows.reserve(rows);
  }
  common::Status Row(std::span<const Cell> cells) override {
    auto& row = out_.rows.emplace_back(cells.size());
    // Every cell starts as nullopt, so NULL stays distinct from empty text.
    for (size_t i = 0; i < cells.size(); ++i)
      if (cells[i]) row[i].emplace(*cells[i]);
    return common::Ok();
  }

 private:
  RowSet& out_;
};

// Keeps the first cell of the first row.
class FirstCellReader : public RowReader {
 public:
  void Start(std::span<const std::string_view>, size_t) override {
    seen_row_ = false;
    text_.reset();
  }
  common::Status Row(std::span<const Cell> cells) override {
    // The flag is needed besides text_: for the rows NULL, 5 the first leaves text_ empty, and
    // without the flag the 5 would be taken.
    if (!seen_row_ && !cells.empty() && cells.front()) text_.emplace(*cells.front());
    seen_row_ = true;
    return common::Ok();
  }
  const std::optional<std::string>& text() const { return text_; }

 private:
  bool seen_row_ = false;
  std::optional<std::string> text_;
};

}  // namespace

common::Result<RowSet> Executor::Query(std::string_view sql, const Args& args) {
  RowSet rows;
  RowSetReader reader(rows);
  RETURN_IF_ERROR(QueryRows(sql, args, reader));
  return rows;
}

common::Result<int64_t> SelectInt(Executor& ex, std::string_view sql, const Args& args) {
  FirstCellReader reader;
  RETURN_IF_ERROR(ex.QueryRows(sql, args, reader));
  // No row and NULL both end here as 0.
  if (!reader.text()) return int64_t{0};
  const std::string& text = *reader.text();
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "12.00" stops at the point and falls through to the decimal
  // reading.
  if (ec == std::errc() && end == text.data() + text.size()) return value;
  // SUM() of integers comes back as a decimal text ("12" or "12.00").
  double number = 0;
  auto [dend, dec] = std::from_chars(text.data(), text.data() + text.size(), number);
  // "12.00" passes as 12, while "12.50" fails the trunc test. The bound lies just below 2^63,
  // about 9.22e18, which keeps the cast in range.
  if (dec == std::errc() && dend == text.data() + text.size() && std::trunc(number) == number &&
      std::abs(number) < 9.2e18) {
    return static_cast<int64_t>(number);
  }
  return common::MakeError("sql: Scan error on column index 0: converting \"" + text +
                           "\" to int64: invalid syntax");
}

}  // namespace dal
