#pragma once
// Contract reminders: the contracts whose start (or end) date lies between today and today plus
// the window, both ends included, today being the database server's date. "expiring" adds what
// has been received or paid on each contract and what is still outstanding.

#include <cstdint>
#include <string_view>

#include "app/dto/chart/contract_remind.h"
#include "app/service/chart/report_support.h"
#include "framework/dal/executor.h"
#include "framework/dal/query.h"

namespace service {

// The window in days: 7 for 0 or less; at most kMaxRemindDays, so that the date arithmetic
// stays inside the calendar the database can hold.
inline constexpr int64_t kDefaultRemindDays = 7;
inline constexpr int64_t kMaxRemindDays = 2'900'000;
int64_t RemindWindowDays(int64_t remind_days);

// True for the kinds that test end_date ("ending", "expiring").
bool TestsEndDate(std::string_view remind_type);

class ContractRemindService {
 public:
  explicit ContractRemindService(dal::Executor& db) : db_(db) {}

  // "ending" and the start kind: plain contract columns.
  dal::Query<dto::ContractRemindRow> BuildContractRemindQuery(
      const dto::ContractRemindListRequest& request) const;
  // "expiring": one row per contract with the sum of its payment records' actual amounts.
  dal::Query<dto::ContractRemindRow> BuildExpiringContractQuery(
      const dto::ContractRemindListRequest& request) const;

  // Ordered by the tested date, then id. Without a selection: counted and paged; with one: every
  // row of the selection unpaged, the total being their number.
  common::Result<ListPage<dto::ContractRemindRow>> GetContractRemindList(
      bool paging, const dto::ContractRemindListRequest& request) const;

 private:
  dal::Executor& db_;
};

}  // namespace service
