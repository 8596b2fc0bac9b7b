#pragma once
// What the contract reports share: the text and range filters driven by a fixed list of
// (request key, column) pairs, the id selection, and the count-then-page list read.
//
//   constexpr service::FilterColumn kText[] = {{"htbh", "p.htbh"}, {"moneyType", "c.money_type"}};
//   constexpr service::FilterColumn kRanges[] = {{"sjje", "p.sjje"}};  // sjjeBegin, sjjeEnd
//   service::ApplyTextFilters(query, request, kText);
//   service::ApplyRangeFilters(query, request, kRanges);
//   auto page = service::RunReportList(query, /*paging=*/true, request);
//
// Columns come only from these fixed lists; request values are always bound.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/dto/page_request.h"
#include "app/service/list_support.h"
#include "framework/dal/executor.h"
#include "framework/dal/query.h"
#include "framework/record/record.h"
#include "platform/result.h"

namespace service {

// The answer text of a report whose count or page read failed.
inline constexpr std::string_view kReportReadFailed = "报表数据查询失败";

// One filter: the request's form key (for a range the stem of "<key>Begin" and "<key>End") and
// the column it tests.
struct FilterColumn {
  std::string_view key;
  std::string_view column;
};

// Exact matching is chosen by "2" alone; any other mode (the empty one too) matches substrings.
bool IsExactMode(std::string_view seach_modle);

// "column = ?" (exact) or "column LIKE ?" with the value wrapped in "%": wildcards inside the
// value keep their meaning.
std::string TextCondition(std::string_view column, bool exact);
std::string TextBinding(std::string_view value, bool exact);

// "" and "all" select every row; any other selection text names rows.
bool SelectsEverything(std::string_view selections);

// The ids of a selection text: none for "" and "all"; otherwise the pieces that parse.
std::vector<int64_t> SelectionIds(std::string_view selections);

// The text field of the request bound from form key `key`; empty when there is none.
template <record::Described Request>
std::string FormText(const Request& request, std::string_view key) {
  std::string value;
  record::VisitField(
      request, [&](const record::FieldMeta& meta) { return meta.form == key; },
      [&](const record::FieldMeta&, const auto& member) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(member)>, std::string>)
          value = member;
      });
  return value;
}

// One condition per non-empty filter value, in list order, in the request's matching mode.
template <class Query, record::Described Request>
void ApplyTextFilters(Query& query, const Request& request, std::span<const FilterColumn> filters) {
  const bool exact = IsExactMode(request.seach_modle);
  for (const FilterColumn& filter : filters) {
    std::string value = FormText(request, filter.key);
    if (value.empty()) continue;
    query.Where(TextCondition(filter.column, exact), dal::MakeArgs(TextBinding(value, exact)));
  }
}

// "column >= ?" for a non-empty "<key>Begin", "column <= ?" for a non-empty "<key>End", the
// bounds bound as sent and compared by the database. `having` puts them behind GROUP BY.
template <class Query, record::Described Request>
void ApplyRangeFilters(Query& query, const Request& request, std::span<const FilterColumn> ranges,
                       bool having = false) {
  for (const FilterColumn& range : ranges) {
    std::string stem(range.key);
    std::string begin = FormText(request, stem + "Begin");
    std::string end = FormText(request, stem + "End");
    auto add = [&](const char* op, const std::string& bound) {
      if (bound.empty()) return;
      std::string condition = std::string(range.column) + op;
      if (having) {
        query.Having(condition, dal::MakeArgs(bound));
      } else {
        query.Where(condition, dal::MakeArgs(bound));
      }
    };
    add(" >= ?", begin);
    add(" <= ?", end);
  }
}

// "column IN (?, ...)" for the ids of the selection; nothing when no id is named.
template <class Query>
void ApplyIdSelection(Query& query, std::string_view column, std::string_view selections) {
  std::vector<int64_t> ids = SelectionIds(selections);
  if (ids.empty()) return;
  dal::Args args;
  for (int64_t id : ids) args.emplace_back(id);
  query.WhereIn(column, std::move(args));
}

// Counts the query's rows, then reads them, one page of them when paging: (pageNum - 1) *
// pageSize skipped (never fewer than 0), pageSize kept; a page size of 0 keeps none, a negative
// one keeps every row. Either read failing fails the whole list.
template <record::Described Row>
common::Result<ListPage<Row>> RunReportList(dal::Query<Row>& query, bool paging,
                                            const dto::PageRequest& page) {
  ListPage<Row> out;
  auto total = query.Count();
  if (!total.ok()) return std::move(total).TakeError();
  out.total = *total;
  if (paging) {
    if (page.page_size == 0) return out;
    query.Offset(page.Offset());
    if (page.page_size > 0) query.Limit(page.page_size);
  }
  auto rows = query.Find();
  if (!rows.ok()) return std::move(rows).TakeError();
  out.rows = std::move(*rows);
  return out;
}

}  // namespace service
