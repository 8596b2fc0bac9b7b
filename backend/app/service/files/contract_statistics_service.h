#pragma once
// The read-only summaries of the contract table: the statistics over the list's filters, the
// home-page dashboard and the chart counts per lookup value. Nothing is cached or written.
//
//   service::ContractStatisticsService stats(*dal::GormDb());
//   auto figures = stats.GetContractStatistics(request);   // an error when a query fails
//   auto dashboard = stats.GetContractDashboard(30);       // goes on past failed queries

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/dto/files/contract_list_request.h"
#include "app/dto/files/contract_statistics.h"
#include "framework/dal/executor.h"
#include "framework/datetime/datetime.h"
#include "platform/result.h"

namespace service {

class ContractStatisticsService {
 public:
  explicit ContractStatisticsService(dal::Executor& db) : db_(db) {}

  // Count, summed amount and count per status of the contracts the request's filters match
  // (its selections restrict to their ids; paging and "all" change nothing).
  common::Result<dto::ContractStatistics> GetContractStatistics(
      const dto::ContractListRequest& request);

  // Totals over all contracts, the urgent list (ending within `days` from `today`, ended and
  // not archived, breach and claim groups) and the risk score. A failed query contributes no
  // items and zero figures.
  dto::ContractDashboardResult GetContractDashboard(int64_t days, const datetime::Date& today);
  dto::ContractDashboardResult GetContractDashboard(int64_t days);

  // The filtered contracts counted per value of the chart type's column, bucketed under the
  // lookup's names (see BucketChart).
  common::Result<std::vector<dto::ChartStatResponse>> GetContractChartData(
      std::string_view type, const dto::ContractListRequest& request);

 private:
  void AddEndDateItems(dto::ContractDashboardResult& result, const datetime::Date& today,
                       const datetime::Date& horizon);
  void AddRecordGroups(dto::ContractDashboardResult& result);

  dal::Executor& db_;
};

}  // namespace service
