#pragma once
// The conventions shared by the administration lists and their exports: the id reader of
// "selections", the request-driven sort of the logs, and the selection and paging rule.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/dto/page_request.h"
#include "framework/dal/executor.h"
#include "platform/result.h"

namespace service {

// The text without blanks, tabs and line breaks at either end.
std::string_view TrimBlanks(std::string_view text);

// Splits at ",", trims each item, keeps the items that are signed 64-bit integers, in order.
std::vector<int64_t> ParseIds(std::string_view selections);
// The same without trimming: " 5" is no id (path id lists).
std::vector<int64_t> ParseUntrimmedIds(std::string_view ids);

// "operTime" -> "oper_time"; the order clause "<column> ASC|DESC": ASC only when is_asc begins
// with "asc". A column not in `columns` gives the default field's column.
std::string SortClause(std::string_view order_by_column, std::string_view is_asc,
                       std::string_view default_field, std::span<const std::string_view> columns);

template <class T>
struct ListPage {
  std::vector<T> rows;
  int64_t total = 0;
};

// Applies the selection and paging rule to a query whose filters and order are already set,
// filling `out` with what it reads. Empty or "all": count, then (paging) one page; an id list:
// the listed rows unpaged, total 0. Gives the first database error.
template <class T, class Query>
common::Status FillAdminList(Query& query, bool paging, const dto::PageRequest& page,
                             std::string_view selections, std::string_view id_column,
                             ListPage<T>& out) {
  if (selections.empty() || selections == "all") {
    auto total = query.Count();
    if (!total.ok()) return std::move(total).TakeError();
    out.total = *total;
    if (paging) {
      if (page.page_size == 0) return common::Ok();
      query.Offset(page.Offset());
      if (page.page_size > 0) query.Limit(page.page_size);
    }
  } else {
    std::vector<int64_t> ids = ParseIds(selections);
    if (!ids.empty()) {
      dal::Args args(ids.begin(), ids.end());
      query.WhereIn(id_column, std::move(args));
    }
  }
  auto rows = query.Find();
  if (!rows.ok()) return std::move(rows).TakeError();
  out.rows = std::move(*rows);
  return common::Ok();
}

// The rule above where database errors leave what was read so far (normally nothing), as the
// administration lists answer them.
template <class T, class Query>
ListPage<T> RunAdminList(Query& query, bool paging, const dto::PageRequest& page,
                         std::string_view selections, std::string_view id_column) {
  ListPage<T> out;
  (void)FillAdminList(query, paging, page, selections, id_column, out);
  return out;
}

// The rule above where a database error is the result.
template <class T, class Query>
common::Result<ListPage<T>> RunAdminListChecked(Query& query, bool paging,
                                                const dto::PageRequest& page,
                                                std::string_view selections,
                                                std::string_view id_column) {
  ListPage<T> out;
  RETURN_IF_ERROR(FillAdminList(query, paging, page, selections, id_column, out));
  return out;
}

}  // namespace service
