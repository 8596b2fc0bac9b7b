/*
 * Builds the reminder queries and reads them as a list. GetContractRemindList picks one of two
 * builders by remind_type, adds the order and then either pages the result or reads a selection
 * whole. Both builders share the same date window and apply the id selection themselves, so the
 * caller must not add it again.
 */
#include "app/service/chart/contract_remind_service.h"

#include <algorithm>
#include <string>

namespace service {
namespace {

// "<column> IS NOT NULL AND <column> >= CURDATE() AND <column> <= DATE_ADD(...)".
std::string WindowCondition(std::string_view column) {
  // The column goes into the SQL as text, so it must be a fixed name from this code; the single
  // "?" takes the number of days.
  std::string c(column);
  return c + " IS NOT NULL AND " + c + " >= CURDATE() AND " + c +
         " <= DATE_ADD(CURDATE(), INTERVAL ? DAY)";
}

}  // namespace

int64_t RemindWindowDays(int64_t remind_days) {
  // For example, 0 and -5 give 7, 30 stays 30, and 5,000,000 is cut to 2,900,000.
  if (remind_days <= 0) return kDefaultRemindDays;
  return std::min(remind_days, kMaxRemindDays);
}

bool TestsEndDate(std::string_view remind_type) {
  return remind_type == "ending" || remind_type == "expiring";
}

dal::Query<dto::ContractRemindRow> ContractRemindService::BuildContractRemindQuery(
    const dto::ContractRemindListRequest& request) const {
  dal::Query<dto::ContractRemindRow> query(db_);
  query.Table("contract")
      .Select(
          "id, htbh, htmc, start_date, end_date, htfl, sfklx, htje, money_type, jsfs, htqdrq, "
          "htzt");
  // Any type other than the two end-date kinds, an unknown or empty one included, falls back to
  // start_date.
  query.Where(WindowCondition(TestsEndDate(request.remind_type) ? "end_date" : "start_date"),
              dal::MakeArgs(RemindWindowDays(request.remind_days)));
  ApplyIdSelection(query, "id", request.selections);
  return query;
}

dal::Query<dto::ContractRemindRow> ContractRemindService::BuildExpiringContractQuery(
    const dto::ContractRemindListRequest& request) const {
  dal::Query<dto::ContractRemindRow> query(db_);
  // The left join keeps contracts without payments; their SUM is NULL, which COALESCE turns into
  // 0. With htje 1000 and payments of 300 and 200, ysyfje is 500 and wswfje 500.
  query.Table("contract AS c")
      .Join("LEFT JOIN payment_history AS p ON c.htbh = p.htbh")
      .Select(
          "c.id AS id, c.htbh AS htbh, c.htmc AS htmc, c.end_date AS end_date, c.sfklx AS sfklx, "
          "c.htje AS htje, c.money_type AS money_type, c.htfl AS htfl, COALESCE(SUM(p.sjje), 0) "
          "AS ysyfje, (c.htje - COALESCE(SUM(p.sjje), 0)) AS wswfje");
  query.Where(WindowCondition("c.end_date"), dal::MakeArgs(RemindWindowDays(request.remind_days)));
  ApplyIdSelection(query, "c.id", request.selections);
  // Lists each selected column that is not an aggregate, as strict MySQL grouping expects; a
  // contract column added to the select belongs here too.
  query.Group("c.id, c.htbh, c.htmc, c.end_date, c.sfklx, c.htje, c.money_type, c.htfl");
  return query;
}

common::Result<ListPage<dto::ContractRemindRow>> ContractRemindService::GetContractRemindList(
    bool paging, const dto::ContractRemindListRequest& request) const {
  const bool expiring = request.remind_type == "expiring";
  auto query = expiring ? BuildExpiringContractQuery(request) : BuildContractRemindQuery(request);
  if (expiring) {
    // The id breaks ties between equal dates, so rows keep a fixed order from page to page.
    query.Order("c.end_date").Order("c.id");
  } else {
    query.Order(TestsEndDate(request.remind_type) ? "end_date" : "start_date").Order("id");
  }
  // The builder has already narrowed the query to the selected ids, so the other path reads it
  // without paging and counts what came back.
  if (SelectsEverything(request.selections)) return RunReportList(query, paging, request);
  auto rows = query.Find();
  if (!rows.ok()) return std::move(rows).TakeError();
  ListPage<dto::ContractRemindRow> out;
  out.total = static_cast<int64_t>(rows->size());
  out.rows = std::move(*rows);
  return out;
}

}  // namespace service
